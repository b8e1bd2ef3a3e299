# Checks what documents say about the tree, so that the README and the
# architecture page cannot drift away from it unnoticed.
#
#   cmake -DROOT=<tree> -DDOCS=<file>[,<file>...] -DCHECK=paths -P CheckDocs.cmake
#       every path a document names in backticks exists in the tree;
#   cmake -DROOT=<tree> -DDOCS=<file>[,<file>...] -DCHECK=cells -P CheckDocs.cmake
#       no table cell of a document is longer than MAX_CELL characters (300).
#
# A backticked name is a path when its first word holds a "/" or ends in one
# of the tree's file extensions (.h, .cpp, .inc, .cmake, .txt, .md, .supp,
# .ui, .qrc); everything else in backticks (classes, settings, commands'
# arguments) is left alone. A path with a "/" is taken from the tree's root,
# and one that ends in "/" must be a folder; a bare file name must exist in
# some folder of the tree. "*" and a "<placeholder>" stand for any text within
# one part of the path. Run-time places (the user's folders, "build/run/")
# are written in double quotes, never in backticks. Fenced code blocks are
# not read, and a code span never holds a line break.
#
# Every fault is reported with its document and line; the run fails when
# there is any, or when a document names no path at all (a check that finds
# nothing proves nothing). Cell lengths are counted in bytes, which holds
# non-ASCII text a little tighter.

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT OR NOT DOCS OR NOT CHECK)
    message(FATAL_ERROR "usage: cmake -DROOT=<tree> -DDOCS=<file>[,<file>] -DCHECK=paths|cells "
                        "-P CheckDocs.cmake")
endif()
if(NOT MAX_CELL)
    set(MAX_CELL 300)
endif()
string(REPLACE "," ";" docs "${DOCS}")

# CMake lists split at ";" unless it stands inside brackets or after a
# backslash, so those characters are put out of the way (one byte each, so
# that lengths stay true) before a document's text becomes a list.
string(ASCII 1 kSemicolon)
string(ASCII 2 kOpenBracket)
string(ASCII 3 kCloseBracket)
string(ASCII 4 kBackslash)
function(doc_lines file out_var)
    file(READ "${file}" text)
    string(REPLACE "\\" "${kBackslash}" text "${text}")
    string(REPLACE ";" "${kSemicolon}" text "${text}")
    string(REPLACE "[" "${kOpenBracket}" text "${text}")
    string(REPLACE "]" "${kCloseBracket}" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(${out_var} "${lines}" PARENT_SCOPE)
endfunction()
function(restore_text text out_var)
    string(REPLACE "${kBackslash}" "\\" text "${text}")
    string(REPLACE "${kSemicolon}" ";" text "${text}")
    string(REPLACE "${kOpenBracket}" "[" text "${text}")
    string(REPLACE "${kCloseBracket}" "]" text "${text}")
    set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# The top folders of the tree that bare file names are looked for in: every
# folder but hidden ones and build trees (a folder with a CMakeCache.txt).
function(tree_folders out_var)
    file(GLOB children LIST_DIRECTORIES true RELATIVE "${ROOT}" "${ROOT}/*")
    set(folders "")
    foreach(child ${children})
        if(IS_DIRECTORY "${ROOT}/${child}" AND NOT child MATCHES "^\\."
           AND NOT EXISTS "${ROOT}/${child}/CMakeCache.txt")
            list(APPEND folders "${child}")
        endif()
    endforeach()
    set(${out_var} "${folders}" PARENT_SCOPE)
endfunction()

# Whether the named path exists: from the root when it holds a "/", else as a
# file anywhere in the tree.
function(path_exists name out_var)
    string(REGEX REPLACE "<[^>]*>" "*" pattern "${name}")
    set(found FALSE)
    if(pattern MATCHES "/")
        set(want_dir FALSE)
        if(pattern MATCHES "/$")
            set(want_dir TRUE)
            string(REGEX REPLACE "/+$" "" pattern "${pattern}")
        endif()
        file(GLOB hits LIST_DIRECTORIES true "${ROOT}/${pattern}")
        foreach(hit ${hits})
            if(NOT want_dir OR IS_DIRECTORY "${hit}")
                set(found TRUE)
            endif()
        endforeach()
    else()
        file(GLOB hits LIST_DIRECTORIES false "${ROOT}/${pattern}")
        if(NOT hits)
            tree_folders(folders)
            foreach(folder ${folders})
                file(GLOB_RECURSE hits LIST_DIRECTORIES false "${ROOT}/${folder}/${pattern}")
                if(hits)
                    break()
                endif()
            endforeach()
        endif()
        if(hits)
            set(found TRUE)
        endif()
    endif()
    set(${out_var} ${found} PARENT_SCOPE)
endfunction()

set(kExtensions "h|cpp|inc|cmake|txt|md|supp|ui|qrc")
set(faults 0)

foreach(doc ${docs})
    if(NOT EXISTS "${doc}")
        message(NOTICE "${doc}: the document does not exist")
        math(EXPR faults "${faults} + 1")
        continue()
    endif()
    file(RELATIVE_PATH shown "${ROOT}" "${doc}")
    doc_lines("${doc}" lines)
    set(number 0)
    set(in_fence FALSE)
    set(named 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        if(line MATCHES "^ *```")
            if(in_fence)
                set(in_fence FALSE)
            else()
                set(in_fence TRUE)
            endif()
            continue()
        endif()
        if(in_fence)
            continue()
        endif()

        if(CHECK STREQUAL "paths")
            string(REGEX MATCHALL "`[^`]+`" spans "${line}")
            foreach(span ${spans})
                restore_text("${span}" span)
                string(REGEX REPLACE "^`|`$" "" code "${span}")
                string(REGEX MATCH "^[^ ]+" first "${code}")
                if(first MATCHES "://")
                    continue()
                endif()
                if(NOT first MATCHES "/" AND NOT first MATCHES "\\.(${kExtensions})$")
                    continue()
                endif()
                math(EXPR named "${named} + 1")
                path_exists("${first}" found)
                if(NOT found)
                    message(NOTICE "${shown}:${number}: names `${first}`, which is not in the tree")
                    math(EXPR faults "${faults} + 1")
                endif()
            endforeach()
        elseif(CHECK STREQUAL "cells")
            if(NOT line MATCHES "^ *\\|")
                continue()
            endif()
            string(REGEX REPLACE "^ *\\||\\| *$" "" row "${line}")
            string(REPLACE "|" ";" cells "${row}")
            foreach(cell ${cells})
                string(STRIP "${cell}" cell)
                string(LENGTH "${cell}" length)
                if(length GREATER MAX_CELL)
                    restore_text("${cell}" cell)
                    string(SUBSTRING "${cell}" 0 40 start)
                    message(NOTICE "${shown}:${number}: a table cell of ${length} characters "
                                   "(at most ${MAX_CELL}): \"${start}...\"")
                    math(EXPR faults "${faults} + 1")
                endif()
            endforeach()
        else()
            message(FATAL_ERROR "CHECK must be paths or cells, not \"${CHECK}\"")
        endif()
    endforeach()

    if(CHECK STREQUAL "paths")
        if(named EQUAL 0)
            message(NOTICE "${shown}: names no path at all; is the check reading it?")
            math(EXPR faults "${faults} + 1")
        else()
            message(STATUS "${shown}: ${named} paths named")
        endif()
    endif()
endforeach()

if(faults GREATER 0)
    message(FATAL_ERROR "${faults} fault(s) in ${DOCS}")
endif()
