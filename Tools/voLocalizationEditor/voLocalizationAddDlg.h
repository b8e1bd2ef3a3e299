// The two dialogs of the editor's Add button and the validator of the
// names typed into the first.
//
// voAddElementDlg asks for a new element's age, set and name, offering the
// ages and sets of the database; voAddLocalizationDlg asks for a language
// that the current element does not have yet. Both are made by the click
// handler with the main window as parent, run modally through the dialog
// provider (so tests answer them) and go when the handler returns. They
// read the process-wide data manager and never change it.
#pragma once

// moc cannot parse the standard library's <concepts>, which the string
// type needs; it only reads this class's signals and slots.
#ifndef Q_MOC_RUN
#include "CoreLib/stString.h"
#endif

#include <QDialog>
#include <QValidator>

#include <memory>

class Ui_AddElement;
class Ui_AddLocalization;

// Names typed into the add-element dialog: ASCII letters and digits only
// (empty text too), so a typed name never holds the path's full stop.
class AlphaNumericValidator : public QValidator {
    Q_OBJECT

public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

class voAddElementDlg : public QDialog {
    Q_OBJECT

public:
    // The path's age, set and element start the dialog's names (a language
    // part is dropped); the element field itself starts empty.
    voAddElementDlg(const ST::string& path, QWidget* parent);
    ~voAddElementDlg() override;

    // Fills the age list and runs the dialog; true when accepted.
    bool DoPick();
    // "age.set.element"
    ST::string GetValue() const;

public slots:
    void Update(const QString& text);

private:
    void IUpdateOk();

    std::unique_ptr<Ui_AddElement> fUI;
    ST::string fAgeName, fSetName, fElementName;
    bool fBlockUpdates = false; // set while the lists are refilled
};

class voAddLocalizationDlg : public QDialog {
    Q_OBJECT

public:
    voAddLocalizationDlg(const ST::string& path, QWidget* parent);
    ~voAddLocalizationDlg() override;

    // Offers the languages of the table that the element lacks, in table
    // order with the first chosen; false without showing anything when it
    // has them all, else whether the user accepted.
    bool DoPick();
    const ST::string& GetValue() const { return fLanguageName; }

public slots:
    void SelectLanguage(int index);

private:
    std::unique_ptr<Ui_AddLocalization> fUI;
    ST::string fAgeName, fSetName, fElementName, fLanguageName;
};
