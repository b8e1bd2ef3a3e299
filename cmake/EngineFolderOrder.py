#!/usr/bin/env python3
"""The order of the engine's layers and of the folders inside each layer.

Layers point down: CoreLib, NucleusLib, PubUtilLib, FeatureLib, then the
programs (Apps, Tools). Inside a layer the folders have an order too, kept in
the layer's CMakeLists.txt (engine_layer_folders, bottom first): a file
includes only headers of its own folder, of folders listed before it and of
lower layers, and a folder's libraries link only libraries of those, so that
the folders of a layer never need each other in a circle. A two-way need
goes through an interface the lower folder declares, or a message.

An arrow is one #include, quoted or in angle brackets, of a file anywhere
under a folder, resolved as the compiler resolves it on the programs' include
path (the widest there is; a quoted name is looked for beside the including
file first). NucleusLib/inc stands in no order: it holds the interface
headers that every layer includes and builds nothing, so an include of one of
its headers counts as an include of every folder that header includes,
directly or through other headers of inc. A DEPS entry of engine_library, or
a library named by target_link_libraries, is an arrow as well.

  EngineFolderOrder.py ROOT [--layers L,...] [--files OUT]
      checks the tree: one line per include or link up the order and per
      include up a layer, naming the file and line, the include or library
      and both folders; exits 1 when there is any. --files writes the files
      read, one a line, for the build to check again when one changes.
  EngineFolderOrder.py ROOT --cycles [--layers L,...]
      prints each layer's folder cycles with the arrows that hold them,
      regardless of any order (the tool for finding an order).
  EngineFolderOrder.py ROOT --links BUILD
      reads the built libraries of BUILD with nm: one line per symbol a
      library needs that only a library later in the order defines.

The cmake/EngineFolderOrder.cmake functions run the first form at configure
time and again at build time.
"""

import argparse
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

# The cycles that are the design itself, each with its reason; keep this to
# a few lines. The folders of one may include and link each other; they stand
# next to each other in the layer's order.
DECLARED_CYCLES = [
    ("NucleusLib", ("vnKeyedObject", "vnMessage"),
     "a message is addressed by keys, and a key delivers the reference and self-destruct "
     "messages of its object's life (voRefMsg, voSelfDestructMsg)"),
    ("NucleusLib", ("vnModifier", "vnSceneObject"),
     "a scene object holds its modifiers and tells them when it becomes their target; "
     "a modifier reaches its target's interfaces"),
    ("PubUtilLib", ("voGLight", "voScene", "voPipeline", "voDrawable"),
     "the renderer: a scene node keeps its drawables and lights in space trees, drawables are "
     "lit by lights, culled by the scene's visibility regions and drawn into the pipeline's "
     "targets, and lights and occluders show themselves as drawables"),
]

# Every layer bottom first, with its rank; Apps and Tools are both programs.
LAYER_RANK = {"CoreLib": 0, "NucleusLib": 1, "PubUtilLib": 2, "FeatureLib": 3, "Apps": 4,
              "Tools": 4}
# The layers whose folders have an order. CoreLib and Apps have one folder.
ORDERED_LAYERS = ["NucleusLib", "PubUtilLib", "FeatureLib", "Tools"]
# The folders that stand in no order.
OPEN_FOLDERS = {("NucleusLib", "inc")}
# The one folder of a higher layer that a lower one may use: the nucleus
# writes its refusal lines through the status log.
LAYER_EXCEPTIONS = {("NucleusLib", "PubUtilLib", "voStatusLog")}
# The programs' include path, in the compiler's order.
INCLUDE_DIRS = ["", "NucleusLib", "NucleusLib/inc", "PubUtilLib", "FeatureLib"]
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".inc")

INCLUDE = re.compile(r'#[ \t]*include[ \t]*([<"])([^>"\n]+)[>"]')


def declared(layer, a, b):
    return any(layer == lay and a in members and b in members
               for lay, members, _ in DECLARED_CYCLES)


def layer_exception(layer, to_layer, to_folder):
    return (layer, to_layer, to_folder) in LAYER_EXCEPTIONS


def place_of(rel):
    """(layer, folder) of a path relative to the root; CoreLib is one folder."""
    parts = rel.split("/")
    if parts[0] not in LAYER_RANK:
        return None, None
    if parts[0] == "CoreLib":
        return "CoreLib", "CoreLib"
    return parts[0], parts[1] if len(parts) > 2 else None


def read_order(root, layer):
    """The arguments of engine_layer_folders in LAYER/CMakeLists.txt, or None."""
    try:
        with open(os.path.join(root, layer, "CMakeLists.txt"), encoding="utf-8") as f:
            text = re.sub(r"#[^\n]*", "", f.read())
    except OSError:
        return None
    m = re.search(r"engine_layer_folders\(([^)]*)\)", text)
    return m.group(1).split() if m else None


class Tree:
    """The includes and links of a source tree, read once."""

    def __init__(self, root):
        self.root = os.path.realpath(root)
        self.files = []   # every file read, absolute
        self._lines = {}  # rel -> [(line number, kind, include)]
        self._resolved = {}
        self._brings = {}  # open header rel -> {(layer, folder)}
        self._arrows = {}  # path -> what arrows() yields for it

    def folders(self, layer):
        base = os.path.join(self.root, layer)
        if not os.path.isdir(base):
            return []
        return sorted(d for d in os.listdir(base)
                      if not d.startswith(".") and os.path.isdir(os.path.join(base, d))
                      and (layer, d) not in OPEN_FOLDERS)

    def sources(self, top):
        found = []
        for here, dirs, names in os.walk(os.path.join(self.root, top)):
            dirs[:] = sorted(d for d in dirs if not d.startswith("."))
            found += [os.path.join(here, n) for n in sorted(names) if n.endswith(SOURCE_SUFFIXES)]
        return found

    def rel(self, path):
        return path[len(self.root) + 1:]

    def includes(self, path):
        """(line number, '"' or '<', name) of each include of a file."""
        rel = self.rel(path)
        if rel not in self._lines:
            self.files.append(path)
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            lines = []
            for m in INCLUDE.finditer(text):
                start = text.rfind("\n", 0, m.start()) + 1
                if not text[start:m.start()].strip(" \t"):  # the line's directive
                    lines.append((text.count("\n", 0, start) + 1, m.group(1), m.group(2)))
            self._lines[rel] = lines
        return self._lines[rel]

    def resolve(self, path, kind, inc):
        """The file an include names, relative to the root, or None (a system header)."""
        here = os.path.dirname(path)
        key = (here if kind == '"' else "", inc)
        if key not in self._resolved:
            dirs = ([here] if kind == '"' else []) + [os.path.join(self.root, d)
                                                      for d in INCLUDE_DIRS]
            hit = None
            for d in dirs:
                candidate = os.path.normpath(os.path.join(d, inc))
                if os.path.isfile(candidate):
                    hit = self.rel(candidate)
                    break
            self._resolved[key] = hit
        return self._resolved[key]

    def brings(self, rel, seen=None):
        """The (layer, folder) places an open header brings in, through other open headers."""
        if rel in self._brings:
            return self._brings[rel]
        seen = set() if seen is None else seen
        seen.add(rel)
        places = set()
        path = os.path.join(self.root, rel)
        for _, kind, inc in self.includes(path):
            hit = self.resolve(path, kind, inc)
            if not hit:
                continue
            layer, folder = place_of(hit)
            if (layer, folder) in OPEN_FOLDERS:
                if hit not in seen:
                    places |= self.brings(hit, seen)
            elif layer and folder:
                places.add((layer, folder))
        self._brings[rel] = places
        return places

    def arrows(self, top):
        """Each include of a file under TOP that reaches another place:
        (file rel, line, shown include, via open header or None, (layer, folder))."""
        for path in self.sources(top):
            if path not in self._arrows:
                self._arrows[path] = list(self._arrows_of(path))
            yield from self._arrows[path]

    def _arrows_of(self, path):
        rel = self.rel(path)
        for number, kind, inc in self.includes(path):
            if inc.startswith("CoreLib/"):
                continue  # the bottom: every layer may include it
            hit = self.resolve(path, kind, inc)
            if not hit:
                continue
            shown = f'"{inc}"' if kind == '"' else f"<{inc}>"
            place = place_of(hit)
            if place in OPEN_FOLDERS:
                for target in sorted(self.brings(hit)):
                    yield rel, number, shown, hit, target
            elif place[0] and place[1]:
                yield rel, number, shown, None, place

    def links(self, layer, folder):
        """The libraries each engine_library or target_link_libraries of a
        folder's CMakeLists.txt files names: (file rel, line, library, dependency)."""
        for here, dirs, names in os.walk(os.path.join(self.root, layer, folder)):
            dirs.sort()
            if "CMakeLists.txt" not in names:
                continue
            path = os.path.join(here, "CMakeLists.txt")
            rel = self.rel(path)
            self.files.append(path)
            with open(path, encoding="utf-8") as f:
                # Comments blanked out, lines kept, so that offsets give lines.
                text = re.sub(r"#[^\n]*", "", f.read())
            for call in re.finditer(r"\b(engine_library|target_link_libraries)\s*\(([^)]*)\)",
                                    text):
                words = [(m.group(0), text.count("\n", 0, call.start(2) + m.start()) + 1)
                         for m in re.finditer(r"\S+", call.group(2))]
                names = [w for w, _ in words]
                if not names:
                    continue
                if call.group(1) == "engine_library":
                    deps = words[names.index("DEPS") + 1:] if "DEPS" in names else []
                else:
                    deps = [w for w in words[1:] if w[0] not in ("PUBLIC", "PRIVATE", "INTERFACE")]
                for dep, line in deps:
                    yield rel, line, names[0], dep

    def libraries(self):
        """Each engine library's (layer, folder), by the CMakeLists.txt that declares it."""
        found = {"CoreLib": ("CoreLib", "CoreLib")}
        for layer in ORDERED_LAYERS + ["Apps"]:
            for folder in self.folders(layer):
                for _, _, name, _ in self.links(layer, folder):
                    found.setdefault(name, (layer, folder))
        return found


def check(tree, layers):
    """The fault lines of the given layers, in a fixed order."""
    faults = []
    orders = {layer: read_order(tree.root, layer) for layer in ORDERED_LAYERS}
    tree.files += [os.path.join(tree.root, layer, "CMakeLists.txt") for layer in ORDERED_LAYERS
                   if orders[layer] is not None]

    # Includes up a layer, from every layer that has one above it.
    for layer in ("CoreLib", "NucleusLib", "PubUtilLib", "FeatureLib"):
        if layer not in layers:
            continue
        for rel, number, shown, via, (to_layer, to_folder) in tree.arrows(layer):
            if LAYER_RANK[to_layer] <= LAYER_RANK[layer] or layer_exception(layer, to_layer,
                                                                             to_folder):
                continue
            _, folder = place_of(rel)
            here = f"{layer}/{folder}" if folder not in (None, layer) else layer
            through = f" ({via}, which brings in {to_layer}/{to_folder}/)" if via else ""
            faults.append(f"{rel}:{number}: includes {shown}{through}, but {to_layer}/{to_folder} "
                          f"stands in a layer above {here}: a layer includes only its own and "
                          "the layers below")

    libraries = tree.libraries()
    for layer in ORDERED_LAYERS:
        if layer not in layers or not os.path.isdir(os.path.join(tree.root, layer)):
            continue
        order = orders[layer]
        if not order:
            faults.append(f"{layer}/CMakeLists.txt gives its folders no order "
                          "(engine_layer_folders)")
            continue
        folders = tree.folders(layer)
        rank = {folder: i for i, folder in enumerate(order)}
        faults += [f"{layer}/{folder}/ is not in the folder order of {layer}/CMakeLists.txt: "
                   "list it above every folder it includes" for folder in folders
                   if folder not in rank]
        faults += [f"{layer}/CMakeLists.txt lists {folder}, which is not a folder of {layer}/"
                   for folder in order if folder not in folders]

        def up(a, b):
            return a in rank and b in rank and rank[b] > rank[a] and not declared(layer, a, b)

        for folder in folders:
            for rel, number, shown, via, (to_layer, to_folder) in tree.arrows(
                    f"{layer}/{folder}"):
                if to_layer == layer and up(folder, to_folder):
                    through = f" ({via}, which brings in {to_folder}/)" if via else ""
                    faults.append(f"{rel}:{number}: includes {shown}{through}, but {to_folder} "
                                  f"stands above {folder} in the folder order of "
                                  f"{layer}/CMakeLists.txt: a folder includes only folders "
                                  "below it")
            for rel, number, name, dep in tree.links(layer, folder):
                to_layer, to_folder = libraries.get(dep, (None, None))
                if to_layer == layer and up(folder, to_folder):
                    faults.append(f"{rel}:{number}: {name} links {dep}, but {to_folder} stands "
                                  f"above {folder} in the folder order of "
                                  f"{layer}/CMakeLists.txt: a folder links only folders below "
                                  "it")

        for lay, members, _ in DECLARED_CYCLES:
            if lay != layer or not all(m in folders for m in members):
                continue  # a tree without these folders (a test's) has nothing to keep together
            at = sorted(rank.get(m, -1) for m in members)
            if at[0] == -1 or at[-1] - at[0] != len(members) - 1:
                faults.append(f"the declared cycle of {layer} ({' '.join(members)}) does not "
                              f"stand together in the folder order of {layer}/CMakeLists.txt")
    return faults


def cycles(tree, layers):
    """Prints each layer's cycles, then those beyond the declared list; returns their counts."""
    total = beyond_total = 0
    for layer in ORDERED_LAYERS:
        if layer not in layers or not os.path.isdir(os.path.join(tree.root, layer)):
            continue
        folders = tree.folders(layer)
        sites = {}
        for folder in folders:
            for _, _, _, _, (to_layer, to_folder) in tree.arrows(f"{layer}/{folder}"):
                if to_layer == layer and to_folder != folder:
                    sites[(folder, to_folder)] = sites.get((folder, to_folder), 0) + 1
        for undeclared in (False, True):
            arcs = {a: n for a, n in sites.items() if not (undeclared and declared(layer, *a))}
            reach = {}
            for folder in folders:
                seen, todo = set(), [b for a, b in arcs if a == folder]
                while todo:
                    at = todo.pop()
                    if at not in seen:
                        seen.add(at)
                        todo += [b for a, b in arcs if a == at]
                reach[folder] = seen
            done, count = set(), 0
            for folder in folders:
                if folder in done or folder not in reach[folder]:
                    continue
                members = [f for f in folders if f in reach[folder] and folder in reach[f]]
                done.update(members)
                count += 1
                inside = [(a, b, n) for (a, b), n in sorted(arcs.items())
                          if a in members and b in members]
                label = " beyond the declared list" if undeclared else ""
                print(f"{layer}: a cycle{label} of {len(members)} folders ({' '.join(members)}), "
                      f"held by {len(inside)} arrows of {sum(n for _, _, n in inside)} includes:")
                for a, b, n in inside:
                    note = " (declared)" if declared(layer, a, b) else ""
                    print(f"    {a} -> {b}: {n}{note}")
            if count == 0:
                print(f"{layer}: no cycle{' beyond the declared list' if undeclared else ''}")
            if undeclared:
                beyond_total += count
            else:
                total += count
    print(f"{total} folder cycle(s) in all, {beyond_total} beyond the declared list")
    return beyond_total


NM_LINE = re.compile(r"^[0-9a-fA-F]*\s+([A-Za-z])\s+(.+)$")


def read_archive(path):
    """(defined, needed) symbols of one static library."""
    out = subprocess.run(["nm", "-C", path], capture_output=True, text=True, check=True).stdout
    defined, needed = set(), set()
    for line in out.splitlines():
        m = NM_LINE.match(line)
        if not m:
            continue
        kind, symbol = m.groups()
        if kind == "U":
            needed.add(symbol)
        elif kind not in "wv":  # a weak reference defines nothing
            defined.add(symbol)
    return defined, needed - defined


def links(tree, build):
    """The fault lines of the built libraries: what each needs of a later one."""
    sequence = [("CoreLib", "CoreLib")]
    for layer in ("NucleusLib", "PubUtilLib", "FeatureLib", "Tools"):
        sequence += [(layer, f) for f in read_order(tree.root, layer) or []]
    archives = []
    for at, (layer, folder) in enumerate(sequence):
        top = os.path.join(build, "CoreLib" if layer == "CoreLib" else f"{layer}/{folder}")
        for here, dirs, names in os.walk(top):
            dirs.sort()
            archives += [(at, os.path.join(here, n)) for n in sorted(names)
                         if n.startswith("lib") and n.endswith(".a")]
    with ThreadPoolExecutor(max_workers=8) as pool:
        read = list(pool.map(lambda a: read_archive(a[1]), archives))
    first = {}  # symbol -> the earliest place in the order that defines it
    defined = [set() for _ in sequence]
    needed = [set() for _ in sequence]
    for (at, _), (d, n) in zip(archives, read):
        defined[at] |= d
        needed[at] |= n
    for at, symbols in enumerate(defined):
        for symbol in symbols:
            first.setdefault(symbol, at)
    faults = []
    for at, (layer, folder) in enumerate(sequence):
        for symbol in sorted(needed[at] - defined[at]):
            where = first.get(symbol)
            if where is None or where < at:
                continue
            to_layer, to_folder = sequence[where]
            if (to_layer == layer and declared(layer, folder, to_folder)) or \
                    layer_exception(layer, to_layer, to_folder):
                continue
            faults.append(f"{layer}/{folder} needs {symbol}, defined only in "
                          f"{to_layer}/{to_folder}, which stands above it")
    if not archives:
        faults.append(f"{build} holds no engine library")
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("root")
    parser.add_argument("--layers", default=",".join(["CoreLib"] + ORDERED_LAYERS))
    parser.add_argument("--cycles", action="store_true")
    parser.add_argument("--links", metavar="BUILD")
    parser.add_argument("--files", metavar="OUT")
    args = parser.parse_args()
    tree = Tree(args.root)
    layers = args.layers.split(",")
    if args.cycles:
        cycles(tree, layers)
        return 0
    faults = links(tree, args.links) if args.links else check(tree, layers)
    for fault in faults:
        print(fault)
    if args.files:
        with open(args.files, "w", encoding="utf-8") as f:
            f.write("".join(p + "\n" for p in sorted(set(tree.files))))
    if faults:
        print(f"{len(faults)} fault(s) in the order of the layers and their folders",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
