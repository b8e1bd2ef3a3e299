/*
 * Lets the user name a new element or pick a further language, and keeps the answer in plain
 * strings that GetValue reads without touching the widgets. In the element dialog, Update is the
 * hub: the age, set and name fields all signal it, and it copies the text, rewrites the path label
 * and refills the set list when the age changes. fBlockUpdates mutes it while lists are filled.
 * The language dialog works out its choices in DoPick and records the choice through
 * SelectLanguage.
 */
#include "Tools/voLocalizationEditor/voLocalizationAddDlg.h"

#include "Tools/voLocalizationEditor/voLocalizationPath.h"
#include "Tools/voQtCommon/voDialogProvider.h"
#include "Tools/voQtCommon/voQtString.h"
#include "ui_voAddElement.h"
#include "ui_voAddLocalization.h"
#include "vfLocalizationMgr/vfLocalizationDataMgr.h"
#include "voResMgr/voLocalization.h"

#include <QPushButton>

#include <algorithm>

// ---- AlphaNumericValidator ----

QValidator::State AlphaNumericValidator::validate(QString& input, int& /*pos*/) const {
    // The first character outside the three ranges settles it: "Gate2" passes, "Gate 2" fails at
    // the space. Invalid, unlike Intermediate, makes the input field refuse the edit at once.
    for (const QChar c : input) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
        if (!ok)
            return Invalid;
    }
    return Acceptable;
}

// ---- voAddElementDlg ----

voAddElementDlg::voAddElementDlg(const ST::string& path, QWidget* parent)
    : QDialog(parent), fUI(new Ui_AddElement) {
    fUI->setupUi(this);
    connect(fUI->fButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(fUI->fButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(fUI->fParentAge, &QComboBox::currentTextChanged, this, &voAddElementDlg::Update);
    connect(fUI->fParentSet, &QComboBox::currentTextChanged, this, &voAddElementDlg::Update);
    connect(fUI->fElementName, &QLineEdit::textChanged, this, &voAddElementDlg::Update);
    auto* validator = new AlphaNumericValidator(this);
    fUI->fParentAge->setValidator(validator);
    fUI->fParentSet->setValidator(validator);
    fUI->fElementName->setValidator(validator);

    ST::string language;
    SplitLocalizationPath(path, fAgeName, fSetName, fElementName, language);
}

// Defined here, where the Ui_ class is complete; unique_ptr could not delete it from the header,
// which only declares it.
voAddElementDlg::~voAddElementDlg() = default;

bool voAddElementDlg::DoPick() {
    const vfLocalizationDataMgr* data = vfLocalizationDataMgr::Instance();
    // Adding the first entry can make a combo box select it and signal the change, which would put
    // that age in place of the one taken from the path.
    fBlockUpdates = true;
    if (data) {
        for (const ST::string& age : data->GetAgeList())
            fUI->fParentAge->addItem(voToQString(age));
    }
    // Emptied while still muted, so that setting fAgeName below is a real change: its signal runs
    // Update, which fills the set list for that age.
    fUI->fParentAge->setCurrentText(QString());
    fBlockUpdates = false;
    fUI->fParentAge->setCurrentText(voToQString(fAgeName));
    // With an empty fAgeName the text does not change and Update never runs, so the button's state
    // has to be set here.
    IUpdateOk();
    return voDialogProvider::Get().RunDialog(this) == QDialog::Accepted;
}

ST::string voAddElementDlg::GetValue() const {
    return LocalizationElementName(fAgeName, fSetName, fElementName);
}

void voAddElementDlg::Update(const QString& text) {
    if (fBlockUpdates)
        return;
    // Taken first: refilling the set list below sends this slot a nested
    // signal of its own.
    QObject* from = sender();
    if (from == fUI->fParentAge)
        fAgeName = voFromQString(text);
    else if (from == fUI->fParentSet)
        fSetName = voFromQString(text);
    else if (from == fUI->fElementName)
        fElementName = voFromQString(text);
    fUI->fPathLabel->setText(
        QString("%1.%2.%3")
            .arg(voToQString(fAgeName), voToQString(fSetName), voToQString(fElementName)));

    if (from == fUI->fParentAge) {
        // If a set was showing, clearing it signals Update, which empties fSetName, so a set of
        // the former age is not carried over. On the first fill the box is already empty, and the
        // set from the path survives to be put back below.
        fUI->fParentSet->clear();
        fUI->fParentSet->clearEditText();
        const vfLocalizationDataMgr* data = vfLocalizationDataMgr::Instance();
        const std::vector<ST::string> sets =
            data ? data->GetSetList(fAgeName) : std::vector<ST::string>();
        fBlockUpdates = true;
        for (const ST::string& set : sets)
            fUI->fParentSet->addItem(voToQString(set));
        fUI->fParentSet->setCurrentText(QString());
        fBlockUpdates = false;
        fUI->fParentSet->setCurrentText(voToQString(fSetName));
    }
    IUpdateOk();
}

void voAddElementDlg::IUpdateOk() {
    fUI->fButtons->button(QDialogButtonBox::Ok)
        ->setEnabled(!fAgeName.empty() && !fSetName.empty() && !fElementName.empty());
}

// ---- voAddLocalizationDlg ----

voAddLocalizationDlg::voAddLocalizationDlg(const ST::string& path, QWidget* parent)
    : QDialog(parent), fUI(new Ui_AddLocalization) {
    fUI->setupUi(this);
    connect(fUI->fButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(fUI->fButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected before DoPick adds the languages, so the selection of the first entry already
    // reaches SelectLanguage and GetValue has an answer even if the user touches nothing.
    connect(fUI->fLanguage, &QComboBox::currentIndexChanged, this,
            &voAddLocalizationDlg::SelectLanguage);

    ST::string language;
    SplitLocalizationPath(path, fAgeName, fSetName, fElementName, language);
    fUI->fPathLabel->setText(
        QString("%1.%2.%3")
            .arg(voToQString(fAgeName), voToQString(fSetName), voToQString(fElementName)));
}

voAddLocalizationDlg::~voAddLocalizationDlg() = default;

bool voAddLocalizationDlg::DoPick() {
    const vfLocalizationDataMgr* data = vfLocalizationDataMgr::Instance();
    const std::vector<ST::string> have =
        data ? data->GetLanguages(fAgeName, fSetName, fElementName) : std::vector<ST::string>();
    QStringList missing;
    for (voLocalization::Language lang : voLocalization::GetAllLanguages()) {
        const ST::string name = voLocalization::GetLanguageName(lang);
        // Languages are compared by name, as the data manager lists them. Without a manager the
        // list of present ones is empty and the whole table is offered.
        if (std::find(have.begin(), have.end(), name) == have.end())
            missing.append(voToQString(name));
    }
    if (missing.isEmpty())
        return false;
    fUI->fLanguage->addItems(missing);
    return voDialogProvider::Get().RunDialog(this) == QDialog::Accepted;
}

void voAddLocalizationDlg::SelectLanguage(int index) {
    // An index of -1, sent when nothing is selected, gives an empty text and so an empty language
    // name.
    fLanguageName = voFromQString(fUI->fLanguage->itemText(index));
}
