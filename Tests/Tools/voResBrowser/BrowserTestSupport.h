// Shared pieces of the resource browser's tests.
//
// PageIndex (support/PageIndex.h) edits the key index of the test pages.
//
// BrowserTest: writes the test pages with the real resource manager and page
// writer into a temporary folder, then starts the browser's own resource
// manager as the program does and builds the window; dialogs are answered by
// QtDialogAnswers. The teardown destroys the window before the manager, as
// the program does, and checks that no key record outlived them.
#pragma once

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "Tools/voResBrowser/voResBrowser.h"
#include "support/PageIndex.h"
#include "support/QtDialogAnswers.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "vnKeyedObject/voMsgForwarder.h"
#include "voAudioCore/voSoundBuffer.h"
#include "voResMgr/voOwnerlessKeys.h"
#include "voResMgr/voPageWriter.h"
#include "voResMgr/voResManager.h"
#include "voResMgr/voResMgrSettings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace browsertest {

// ---- The display and the application ----

using test::WaitFor;

inline test::XvfbServer* Server() {
    return test::QtTestApp::Server().get();
}

// Answers the next find dialog from inside its own event loop: the name is
// typed into its line edit and the dialog accepted, or it is cancelled.
inline void AnswerFindDialog(const QString& name, bool accept = true) {
    auto* poll = new QTimer();
    QObject::connect(poll, &QTimer::timeout, [poll, name, accept] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != "FindDialog")
            return;
        poll->stop();
        poll->deleteLater();
        dialog->findChild<QLineEdit*>("fObjectName")->setText(name);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    poll->start(10);
}

// ---- Key index editing ----

using test::PageIndex;

// ---- The fixture ----

// An object to write: its class (voSoundBuffer or voMsgForwarder) and name.
struct TestObject {
    uint16_t fClass;
    const char* fName;
};

class BrowserTest : public testing::Test {
protected:
    void SetUp() override {
        voResMgrSettings::Get().Reset();
        fWriter = new voResManager(voFileName(fDir.Path().string().c_str()));
        crgResMgr::Init(fWriter);
        fWriter->UnRef();
    }
    void TearDown() override {
        fWindow.reset();
        if (fWriter)
            StopWriter();
        voResBrowser::StopResManager();
        voResMgrSettings::Get().Reset();
        EXPECT_EQ(voOwnerlessKeys::GetNumAdopted(), 0u) << "key records leaked";
    }

    // Writes a page of these objects; returns its path.
    std::string WritePage(const voLocation& loc, const char* age, const char* page,
                          const std::vector<TestObject>& objects, const std::string& file) {
        EXPECT_TRUE(fWriter->CreatePage(loc, age, page));
        std::vector<voKey> keys;
        for (const TestObject& object : objects) {
            crKeyedObject* obj = nullptr;
            if (object.fClass == voSoundBuffer::Index())
                obj = new voSoundBuffer();
            else
                obj = new voMsgForwarder();
            keys.push_back(fWriter->NewKey(object.fName, obj, loc));
        }
        voPageInfo info;
        info.SetLocation(loc);
        info.SetAge(age);
        info.SetPage(page);
        voPageWriter writer(fWriter, info);
        for (const voKey& key : keys)
            EXPECT_TRUE(writer.AddObject(key)) << object_name(key);
        const std::string path = fDir / file;
        EXPECT_TRUE(writer.WriteFile(path.c_str()));
        fWritten.insert(fWritten.end(), keys.begin(), keys.end());
        return path;
    }

    // The standard pages: two ages, several classes, sound buffers.
    void WriteStandardPages() {
        fPageAB = WritePage(voLocation(0x21, voLocation::kBuiltIn), "A", "B",
                            {{voMsgForwarder::Index(), "Zeta"},
                             {voSoundBuffer::Index(), "myroom1"},
                             {voSoundBuffer::Index(), "Room"},
                             {voMsgForwarder::Index(), "alpha"}},
                            "A_District_B.vrp");
        fPageOther =
            WritePage(voLocation(0x10021), "Other", "Second",
                      {{voMsgForwarder::Index(), "Forwarder"}}, "Other_District_Second.vrp");
    }

    // Stops the writer's manager (the pages stay on disk) and starts the
    // browser's own, with the window.
    void StartBrowser() {
        StopWriter();
        voResBrowser::StartResManager();
        fWindow = std::make_unique<voResBrowser>();
    }

    template <typename T>
    T* Widget(const char* name) {
        T* widget = fWindow->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QTreeWidget* Tree() { return Widget<QTreeWidget>("fTreeView"); }
    QString Field(const char* name) { return Widget<QLineEdit>(name)->text(); }

    // The tree as text, one line per entry, indented by level.
    std::string TreeText() {
        std::string out;
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
            out += std::string(depth * 2, ' ') + item->text(0).toStdString() + "\n";
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i), depth + 1);
        };
        for (int i = 0; i < Tree()->topLevelItemCount(); ++i)
            walk(Tree()->topLevelItem(i), 0);
        return out;
    }

    // The entry with this label path ("A->B/voSoundBuffer/Room"), or null.
    QTreeWidgetItem* Item(const std::string& path) {
        QTreeWidgetItem* item = Tree()->invisibleRootItem();
        size_t from = 0;
        while (item && from <= path.size()) {
            const size_t slash = path.find('/', from);
            const QString label = QString::fromStdString(
                path.substr(from, slash == std::string::npos ? std::string::npos : slash - from));
            QTreeWidgetItem* next = nullptr;
            for (int i = 0; i < item->childCount() && !next; ++i) {
                if (item->child(i)->text(0) == label)
                    next = item->child(i);
            }
            item = next;
            if (slash == std::string::npos)
                break;
            from = slash + 1;
        }
        return item;
    }

    static std::string object_name(const voKey& key) { return key->GetName().c_str(); }

    test::TempDir fDir;
    test::QtDialogAnswers fDialogs;
    std::unique_ptr<voResBrowser> fWindow;
    std::string fPageAB, fPageOther;

private:
    void StopWriter() {
        for (const voKey& key : fWritten) {
            if (key->ObjectIsLoaded())
                fWriter->Unload(key);
        }
        fWritten.clear();
        crgResMgr::Shutdown();
        fWriter = nullptr;
        voResMgrSettings::Get().Reset();
    }

    voResManager* fWriter = nullptr;
    std::vector<voKey> fWritten;
};

} // namespace browsertest
