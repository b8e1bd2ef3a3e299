/*
 * Builds the About box and passes it to the current dialog provider, whose RunDialog decides how
 * it is run.
 */
#include "Tools/voQtCommon/voAboutDialog.h"

#include "Tools/voQtCommon/voDialogProvider.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

void voShowAboutDialog(QWidget* parent, const QString& text) {
    // Lives on the stack; the layout, labels and button made with new are its children and are
    // deleted with it on return.
    QDialog about(parent);
    about.setModal(true);
    auto* layout = new QHBoxLayout(&about);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(10);
    auto* icon = new QLabel(&about);
    icon->setPixmap(QPixmap(":/icon1.ico"));
    layout->addWidget(icon);
    layout->addWidget(new QLabel(text, &about));
    auto* ok = new QPushButton("OK", &about);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &about, &QDialog::accept);
    layout->addWidget(ok);
    voDialogProvider::Get().RunDialog(&about);
}
