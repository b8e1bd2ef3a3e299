// Shared pieces of the localization editor's tests.
//
// EditorTest writes a data folder with the engine's own writer (Garden's
// French file enciphered, the others plain), starts the resource manager as
// the program does and builds the window; dialogs are answered by
// QtDialogAnswers. The teardown destroys the window (which ends the
// localization manager) before the resource manager, as the program does.
#pragma once

#include "CoreLib/crStream.h"
#include "Tools/voLocalizationEditor/voLocTreeView.h"
#include "Tools/voLocalizationEditor/voLocalizationEditor.h"
#include "support/QtDialogAnswers.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "vfLocalizationMgr/vfLocalizationDataMgr.h"
#include "vfLocalizationMgr/vfLocalizationMgr.h"
#include "voFile/voEncryptedStream.h"
#include "voResMgr/voResMgrSettings.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTreeWidgetItem>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace editortest {

using test::WaitFor;

inline test::XvfbServer* Server() {
    return test::QtTestApp::Server().get();
}

struct Translation {
    const char* path;
    const char* language;
    const char* text;
};

// Garden.Signs.{Exit,Welcome}, Garden.Notes.Old, Cave.Walls.Carving.
inline const std::vector<Translation>& StandardData() {
    static const std::vector<Translation> data = {
        {"Garden.Signs.Welcome", "English", "Welcome"},
        {"Garden.Signs.Welcome", "French", "Bienvenue"},
        {"Garden.Signs.Exit", "English", "Exit"},
        {"Garden.Notes.Old", "English", "Old note"},
        {"Cave.Walls.Carving", "English", "Carving"},
        {"Cave.Walls.Carving", "French", "Gravure"},
    };
    return data;
}

// Writes the translations into the folder with the localization writer;
// the files named in enciphered are enciphered.
inline void WriteData(const test::TempDir& dir, const std::vector<Translation>& data,
                      const std::vector<std::string>& enciphered) {
    for (const std::string& name : enciphered) {
        // The writer keeps a destination enciphered when it already is.
        crRAMStream plain;
        plain.Write(1, "x");
        plain.Rewind();
        ASSERT_TRUE(voEncryptedStream().IWriteEncypted(&plain, (dir / name).c_str()));
    }
    test::TempDir empty;
    vfLocalizationDataMgr::Initialize(empty.Path().c_str());
    auto& tree = vfLocalizationDataMgr::Instance()->GetLocalizedElements();
    for (const Translation& t : data)
        tree[t.path][t.language].IConvertFromPlainText(t.text);
    EXPECT_TRUE(vfLocalizationDataMgr::Instance()->WriteDatabaseToDisk(dir.Path().c_str()));
    vfLocalizationDataMgr::Shutdown();
}

// The texts the reader finds in a folder: "age.set.element.language" -> text.
inline std::map<std::string, std::string> ReadBack(const std::string& dir) {
    LocalizationDatabase db;
    db.Parse(dir.c_str());
    std::map<std::string, std::string> out;
    for (const auto& [age, sets] : db.GetData())
        for (const auto& [set, elements] : sets)
            for (const auto& [element, languages] : elements)
                for (const auto& [language, text] : languages)
                    out[(age + "." + set + "." + element + "." + language).to_std_string()] =
                        text.to_std_string();
    return out;
}

class EditorTest : public testing::Test {
protected:
    void SetUp() override {
        WriteData(fData, StandardData(), {"GardenFrench.loc"});
        EditDialog::StartResManager();
        fWindow = std::make_unique<EditDialog>();
    }
    void TearDown() override {
        fWindow.reset();
        EXPECT_FALSE(vfLocalizationMgr::InstanceValid());
        EXPECT_FALSE(vfLocalizationDataMgr::InstanceValid());
        EditDialog::StopResManager();
        voResMgrSettings::Get().Reset();
    }

    void Open(const std::string& dir) {
        fDialogs.fDirectories.push_back(QString::fromStdString(dir));
        fWindow->OpenDataDirectory();
    }

    template <typename T>
    T* Widget(const char* name) {
        T* widget = fWindow->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    voLocTreeView* Tree() { return Widget<voLocTreeView>("fLocalizationTree"); }
    QPlainTextEdit* Pane() { return Widget<QPlainTextEdit>("fLocalizationText"); }
    QPushButton* AddButton() { return Widget<QPushButton>("fAddButton"); }
    QPushButton* DeleteButton() { return Widget<QPushButton>("fDeleteButton"); }

    // The item whose path is exactly path, or null.
    QTreeWidgetItem* Item(const QString& path) {
        for (QTreeWidgetItemIterator it(Tree()); *it; ++it) {
            if ((*it)->data(0, voLocTreeView::kLocPathRole).toString() == path)
                return *it;
        }
        return nullptr;
    }
    void Select(const QString& path) {
        QTreeWidgetItem* item = Item(path);
        ASSERT_NE(item, nullptr) << path.toStdString();
        Tree()->setCurrentItem(item);
    }
    QString Current() {
        QTreeWidgetItem* item = Tree()->currentItem();
        return item ? item->data(0, voLocTreeView::kLocPathRole).toString() : QString("(none)");
    }

    test::TempDir fData;
    test::QtDialogAnswers fDialogs;
    std::unique_ptr<EditDialog> fWindow;
};

} // namespace editortest
