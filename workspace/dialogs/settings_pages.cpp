// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/dialogs/settings_pages.h"

#include "platform/message_box.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <initializer_list>

namespace {

template <class Button>
Button* control(QWidget* page, int id, const QString& text) {
    auto* b = new Button(text, page);
    b->setObjectName(QString::number(id));
    return b;
}

QLineEdit* edit(QWidget* page, int id) {
    auto* e = new QLineEdit(page);
    e->setObjectName(QString::number(id));
    return e;
}

// Every click or text change marks the page as changed.
void watch(CPropertyPage* page, QCheckBox* box) {
    QObject::connect(box, &QCheckBox::clicked, page, [page] { page->SetModified(); });
}
void watch(CPropertyPage* page, QLineEdit* e) {
    QObject::connect(e, &QLineEdit::textEdited, page, [page] { page->SetModified(); });
}

// Radio buttons whose group is kept by hand, so that stored values with two
// buttons set show both until the user picks one.
void makeGroup(CPropertyPage* page, std::initializer_list<QRadioButton*> buttons) {
    for (QRadioButton* b : buttons) {
        b->setAutoExclusive(false);
        QObject::connect(b, &QRadioButton::clicked, page, [page, b, buttons = std::vector(buttons)] {
            for (QRadioButton* other : buttons)
                other->setChecked(other == b);
            page->SetModified();
        });
    }
}

void exchange(bool save, QCheckBox* box, std::int32_t& field) {
    if (save)
        field = box->isChecked() ? 1 : 0;
    else
        box->setChecked(field != 0);
}

void exchange(bool save, QRadioButton* button, std::int32_t& field) {
    if (save)
        field = button->isChecked() ? 1 : 0;
    else
        button->setChecked(field != 0);
}

void stretchBelow(QVBoxLayout* layout) { layout->addStretch(1); }

}  // namespace

CBuildSettingsPage1::CBuildSettingsPage1(QWidget* parent)
    : CPropertyPage(QStringLiteral("General"), parent),
      m_pSwap(control<QCheckBox>(this, 1024, QStringLiteral("Swap vrk to lcp"))),
      m_pUseLast(control<QCheckBox>(this, 1025, QStringLiteral("Use last shown program"))) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pSwap);
    layout->addWidget(m_pUseLast);
    stretchBelow(layout);
    watch(this, m_pSwap);
    watch(this, m_pUseLast);
}

bool CBuildSettingsPage1::DoDataExchange(bool save) {
    exchange(save, m_pSwap, m_bSwapVrkToLcp);
    exchange(save, m_pUseLast, m_bUseLastShownProgram);
    return true;
}

CBuildSettingsPage2::CBuildSettingsPage2(QWidget* parent)
    : CPropertyPage(QStringLiteral("Compiler"), parent),
      m_pOptimize(control<QCheckBox>(this, 1022, QStringLiteral("Optimize"))),
      m_pVerbose(control<QCheckBox>(this, 1021, QStringLiteral("Verbose"))),
      m_pNoWarnings(control<QCheckBox>(this, 1024, QStringLiteral("No warnings"))),
      m_pFCCode(control<QCheckBox>(this, 1023, QStringLiteral("FC-Code Compiler (coming soon)"))),
      m_pLibraryPath(edit(this, 1026)) {
    m_pFCCode->setEnabled(false);
    auto* layout = new QVBoxLayout(this);
    for (QCheckBox* box : {m_pOptimize, m_pVerbose, m_pNoWarnings, m_pFCCode}) {
        layout->addWidget(box);
        watch(this, box);
    }
    layout->addSpacing(8);
    layout->addWidget(new QLabel(QStringLiteral("Library Path:"), this));
    layout->addWidget(m_pLibraryPath);
    stretchBelow(layout);
    watch(this, m_pLibraryPath);
}

bool CBuildSettingsPage2::DoDataExchange(bool save) {
    std::int32_t optimize = m_bNoOptimizing == 0 ? 1 : 0;
    exchange(save, m_pOptimize, optimize);
    if (save)
        m_bNoOptimizing = optimize ? 0 : 1;
    exchange(save, m_pVerbose, m_bVerbose);
    exchange(save, m_pFCCode, m_bFCCode);
    exchange(save, m_pNoWarnings, m_bNoWarnings);
    if (save)
        m_strLibraryPath = m_pLibraryPath->text();
    else
        m_pLibraryPath->setText(m_strLibraryPath);
    return true;
}

CBuildSettingsPage3::CBuildSettingsPage3(QWidget* parent)
    : CPropertyPage(QStringLiteral("Interpreter"), parent),
      m_pNormal(control<QRadioButton>(this, 1030, QStringLiteral("Normal order"))),
      m_pApplicative(control<QRadioButton>(this, 1031, QStringLiteral("Applicative order"))),
      m_pNone(control<QRadioButton>(this, 1038, QStringLiteral("none"))),
      m_pLow(control<QRadioButton>(this, 1039, QStringLiteral("low"))),
      m_pDeep(control<QRadioButton>(this, 1040, QStringLiteral("deep"))),
      m_pDebugPrint(control<QCheckBox>(this, 1027, QStringLiteral("Debug print"))),
      m_pShowRenaming(control<QCheckBox>(this, 1041, QStringLiteral("Show renaming"))),
      m_pOutputFile(control<QCheckBox>(this, 1032, QStringLiteral("Output file"))),
      m_pMaxSteps(edit(this, 1028)),
      m_pMaxObjects(edit(this, 1029)) {
    auto* strategy = new QGroupBox(QStringLiteral("Strategy:"), this);
    auto* strategyLayout = new QHBoxLayout(strategy);
    strategyLayout->addWidget(m_pNormal);
    strategyLayout->addWidget(m_pApplicative);
    m_pNormal->setParent(strategy);
    m_pApplicative->setParent(strategy);
    auto* retranslation = new QGroupBox(QStringLiteral("Retranslation"), this);
    auto* retranslationLayout = new QVBoxLayout(retranslation);
    for (QRadioButton* b : {m_pNone, m_pLow, m_pDeep}) {
        b->setParent(retranslation);
        retranslationLayout->addWidget(b);
    }
    makeGroup(this, {m_pNormal, m_pApplicative});
    makeGroup(this, {m_pNone, m_pLow, m_pDeep});

    auto* left = new QVBoxLayout;
    left->addWidget(strategy);
    for (QCheckBox* box : {m_pDebugPrint, m_pShowRenaming, m_pOutputFile}) {
        left->addWidget(box);
        watch(this, box);
    }
    auto* numbers = new QGridLayout;
    numbers->addWidget(new QLabel(QStringLiteral("Maximum steps:"), this), 0, 0);
    numbers->addWidget(new QLabel(QStringLiteral("Maximum objects:"), this), 0, 1);
    numbers->addWidget(m_pMaxSteps, 1, 0);
    numbers->addWidget(m_pMaxObjects, 1, 1);
    left->addLayout(numbers);
    left->addStretch(1);
    watch(this, m_pMaxSteps);
    watch(this, m_pMaxObjects);

    auto* right = new QVBoxLayout;
    right->addWidget(retranslation);
    right->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 3);
    layout->addLayout(right, 2);
}

// Accepts unsigned decimal numbers only; anything else keeps the user here.
bool CBuildSettingsPage3::exchangeNumber(bool save, QLineEdit* e, std::uint64_t& value, std::uint64_t maximum) {
    if (!save) {
        e->setText(QString::number(static_cast<qulonglong>(value)));
        return true;
    }
    const QString text = e->text().trimmed();
    bool ok = !text.isEmpty();
    for (QChar c : text)
        ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const qulonglong n = ok ? text.toULongLong(&ok) : 0;
    if (!ok || n > maximum) {
        qel::showMessage(QStringLiteral("Please enter a positive integer."), qel::MessageIcon::Warning);
        e->setFocus();
        e->selectAll();
        return false;
    }
    value = n;
    return true;
}

bool CBuildSettingsPage3::DoDataExchange(bool save) {
    if (!save) {
        m_bRetranslationNone = (m_bRetranslationLow == 0 && m_bRetranslationDeep == 0) ? 1 : 0;
        m_bRetranslationLow = (m_bRetranslationNone == 0 && m_bRetranslationDeep == 0) ? 1 : 0;
    }
    // Validate both numbers before anything is stored.
    std::uint64_t steps = m_nMaxSteps, objects = m_nMaxObjects;
    if (!exchangeNumber(save, m_pMaxSteps, steps, UINT64_MAX) ||
        !exchangeNumber(save, m_pMaxObjects, objects, UINT32_MAX))
        return false;
    m_nMaxSteps = steps;
    m_nMaxObjects = static_cast<std::uint32_t>(objects);
    exchange(save, m_pDebugPrint, m_bDebugPrint);
    exchange(save, m_pOutputFile, m_bOutputFile);
    exchange(save, m_pApplicative, m_bApplicativeOrder);
    exchange(save, m_pNormal, m_bNormalOrder);
    exchange(save, m_pNone, m_bRetranslationNone);
    exchange(save, m_pLow, m_bRetranslationLow);
    exchange(save, m_pDeep, m_bRetranslationDeep);
    exchange(save, m_pShowRenaming, m_bShowRenaming);
    return true;
}

CProjectOptionPage1::CProjectOptionPage1(QWidget* parent)
    : CPropertyPage(QStringLiteral("General"), parent),
      m_pAutoLoad(control<QCheckBox>(this, 1016, QStringLiteral("Load last Project on Startup"))),
      m_pSplash(control<QCheckBox>(this, 1017, QStringLiteral("Show Splash Screen"))) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pAutoLoad);
    layout->addWidget(m_pSplash);
    stretchBelow(layout);
    watch(this, m_pAutoLoad);
    watch(this, m_pSplash);
}

bool CProjectOptionPage1::DoDataExchange(bool save) {
    exchange(save, m_pAutoLoad, m_bAutoLoadProjectOnStartup);
    exchange(save, m_pSplash, m_bShowSplashScreen);
    return true;
}

// The page has no settings of its own; a note says where the others live,
// so that it does not look broken.
CProjectOptionPage2::CProjectOptionPage2(QWidget* parent) : CPropertyPage(QStringLiteral("Advanced"), parent) {
    auto* note = new QLabel(QStringLiteral("There are no advanced workspace settings.\n\n"
                                           "The compiler and the interpreter are set up under "
                                           "Build > Settings."),
                            this);
    note->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    stretchBelow(layout);
}
