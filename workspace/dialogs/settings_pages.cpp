// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/dialogs/settings_pages.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <span>

namespace {

namespace s = qel::settings;
using qel::FieldKind;
using qel::SettingField;

// Builds the tab pages' widgets and, through fields(), pairs settings keys with the controls that
// edit them. The constructors create the controls and lay them out; fields() only hands out
// pointers to them, so the page has to outlive any list taken from it. No page touches the
// settings store: the dialog that receives the list carries the values between store and controls.
// Radio groups come from tables of choices, and one pass over a table yields both the buttons and
// their fields.
template <class Button>
Button* control(QWidget* page, int id, const QString& text) {
    auto* b = new Button(text, page);
    // The number is unique only within one page: 1024 names a check box on the first build page
    // and another on the second, so a lookup by object name has to start from the page.
    b->setObjectName(QString::number(id));
    return b;
}

QLineEdit* edit(QWidget* page, int id) {
    auto* e = new QLineEdit(page);
    e->setObjectName(QString::number(id));
    return e;
}

// One radio button of a group and the flag it sets.
struct Choice {
    int id;
    const char* text;
    // Points at the key itself. addChoices copies this pointer into the SettingField, so the key
    // has to live as long as the field list.
    const s::Key* key;
};

// The strategies, side by side; another strategy is another row here.
// Leftmost outermost is stored beside NormalOrder (see settings_sheets.cpp).
constexpr Choice kStrategies[] = {
    {1030, "Normal order", &s::NormalOrder},
    {1031, "Applicative order", &s::ApplicativeOrder},
    {1042, "Leftmost outermost", &s::LeftmostOutermost},
};
// The retranslation depths, one under the other.
constexpr Choice kRetranslations[] = {
    {1038, "none", &s::RetranslationNone},
    {1039, "low", &s::RetranslationLow},
    {1040, "deep", &s::RetranslationDeep},
};

// Makes a radio button in `box` for each choice.  The group's exclusivity is
// kept by hand, so that stored values with two flags set show both buttons
// set until the user picks one.
std::vector<SettingField> addChoices(QGroupBox* box, QBoxLayout* layout, std::span<const Choice> choices) {
    std::vector<SettingField> fields;
    std::vector<QRadioButton*> buttons;
    for (const Choice& choice : choices) {
        auto* button = control<QRadioButton>(box, choice.id, QString::fromLatin1(choice.text));
        // Buttons with the same parent would otherwise clear each other on setChecked, and two
        // stored flags could not both be shown.
        button->setAutoExclusive(false);
        layout->addWidget(button);
        buttons.push_back(button);
        fields.push_back({choice.key, FieldKind::Flag, button});
    }
    // The lambda copies the vector of pointers, because the local one is gone by the time of a
    // click. With the box as context, the connection ends when the box does.
    for (QRadioButton* button : buttons)
        QObject::connect(button, &QRadioButton::clicked, box, [button, buttons] {
            // Also covers a click on the button that is already set: without auto-exclusivity the
            // click switches it off, and this loop switches it on again, so one choice stays set.
            // setChecked does not emit clicked, so the loop does not trigger itself, and setting a
            // button from code leaves the others alone.
            for (QRadioButton* other : buttons)
                other->setChecked(other == button);
        });
    return fields;
}

}  // namespace

CBuildSettingsPage1::CBuildSettingsPage1(QWidget* parent)
    : QWidget(parent),
      m_pSwap(control<QCheckBox>(this, 1024, QStringLiteral("Swap vrk to lcp"))),
      m_pUseLast(control<QCheckBox>(this, 1025, QStringLiteral("Use last shown program"))) {
    setWindowTitle(QStringLiteral("General"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pSwap);
    layout->addWidget(m_pUseLast);
    // The stretch takes the spare height, which keeps the controls together at the top.
    layout->addStretch(1);
}

std::vector<SettingField> CBuildSettingsPage1::fields() const {
    return {{&s::SwapVrkToLcp, FieldKind::Flag, m_pSwap}, {&s::UseLastShownProgram, FieldKind::Flag, m_pUseLast}};
}

CBuildSettingsPage2::CBuildSettingsPage2(QWidget* parent)
    : QWidget(parent),
      m_pOptimize(control<QCheckBox>(this, 1022, QStringLiteral("Optimize"))),
      m_pVerbose(control<QCheckBox>(this, 1021, QStringLiteral("Verbose"))),
      m_pNoWarnings(control<QCheckBox>(this, 1024, QStringLiteral("No warnings"))),
      m_pFCCode(control<QCheckBox>(this, 1023, QStringLiteral("FC-Code Compiler (coming soon)"))),
      m_pLibraryPath(edit(this, 1026)) {
    setWindowTitle(QStringLiteral("Compiler"));
    // The user cannot change this box, but fields() still lists it, so the dialog reads and writes
    // its setting with the others.
    m_pFCCode->setEnabled(false);
    auto* layout = new QVBoxLayout(this);
    for (QCheckBox* box : {m_pOptimize, m_pVerbose, m_pNoWarnings, m_pFCCode})
        layout->addWidget(box);
    layout->addSpacing(8);
    layout->addWidget(new QLabel(QStringLiteral("Library Path:"), this));
    layout->addWidget(m_pLibraryPath);
    layout->addStretch(1);
}

std::vector<SettingField> CBuildSettingsPage2::fields() const {
    // The Optimize box says the opposite of its key NoOptimizing, hence the inverted kind: a
    // stored 0 is a ticked box. Silent has no control here; it is listed as Kept so that the
    // dialog still holds its value and writes it back.
    return {
        {&s::NoOptimizing, FieldKind::InvertedFlag, m_pOptimize},
        {&s::Verbose, FieldKind::Flag, m_pVerbose},
        {&s::Silent, FieldKind::Kept},
        {&s::FCCode, FieldKind::Flag, m_pFCCode},
        {&s::NoWarnings, FieldKind::Flag, m_pNoWarnings},
        {&s::LibraryPath, FieldKind::Text, m_pLibraryPath},
    };
}

// The controls are made in the order the focus moves through them: the
// strategies, the depths, the check boxes, then the two numbers.
CBuildSettingsPage3::CBuildSettingsPage3(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Interpreter"));
    auto* strategy = new QGroupBox(QStringLiteral("Strategy:"), this);
    // Giving the group box to the layout's constructor installs the layout on it, so addChoices
    // only has to add buttons.
    m_strategies = addChoices(strategy, new QHBoxLayout(strategy), kStrategies);
    auto* retranslation = new QGroupBox(QStringLiteral("Retranslation"), this);
    m_retranslations = addChoices(retranslation, new QVBoxLayout(retranslation), kRetranslations);
    m_pDebugPrint = control<QCheckBox>(this, 1027, QStringLiteral("Debug print"));
    m_pShowRenaming = control<QCheckBox>(this, 1041, QStringLiteral("Show renaming"));
    m_pOutputFile = control<QCheckBox>(this, 1032, QStringLiteral("Output file"));
    m_pMaxSteps = edit(this, 1028);
    m_pMaxObjects = edit(this, 1029);

    // Made without a parent; the page's outer layout takes it over through addLayout below.
    auto* left = new QVBoxLayout;
    left->addWidget(strategy);
    for (QCheckBox* box : {m_pDebugPrint, m_pShowRenaming, m_pOutputFile})
        left->addWidget(box);
    auto* numbers = new QGridLayout;
    numbers->addWidget(new QLabel(QStringLiteral("Maximum steps:"), this), 0, 0);
    numbers->addWidget(new QLabel(QStringLiteral("Maximum objects:"), this), 0, 1);
    numbers->addWidget(m_pMaxSteps, 1, 0);
    numbers->addWidget(m_pMaxObjects, 1, 1);
    left->addLayout(numbers);
    left->addStretch(1);

    auto* right = new QVBoxLayout;
    right->addWidget(retranslation);
    right->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    // The factors 3 and 2 divide the width: of 500 pixels the left column gets about 300 and the
    // right about 200, as far as minimum sizes allow.
    layout->addLayout(left, 3);
    layout->addLayout(right, 2);
}

// The step limit is checked before the object budget.
std::vector<SettingField> CBuildSettingsPage3::fields() const {
    std::vector<SettingField> all = {
        {&s::DebugPrint, FieldKind::Flag, m_pDebugPrint},     {&s::OutputFile, FieldKind::Flag, m_pOutputFile},
        {&s::MaxSteps, FieldKind::Number64, m_pMaxSteps},     {&s::MaxObjects, FieldKind::Number32, m_pMaxObjects},
        {&s::ShowRenaming, FieldKind::Flag, m_pShowRenaming},
    };
    // Adds the flags collected by the constructor, 5 + 3 + 3 = 11 fields in all. A new row in
    // either table gets here without a change to this method.
    all.insert(all.end(), m_strategies.begin(), m_strategies.end());
    all.insert(all.end(), m_retranslations.begin(), m_retranslations.end());
    return all;
}

CProjectOptionPage1::CProjectOptionPage1(QWidget* parent)
    : QWidget(parent),
      m_pAutoLoad(control<QCheckBox>(this, 1016, QStringLiteral("Load last Project on Startup"))),
      m_pSplash(control<QCheckBox>(this, 1017, QStringLiteral("Show Splash Screen"))) {
    setWindowTitle(QStringLiteral("General"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pAutoLoad);
    layout->addWidget(m_pSplash);
    layout->addStretch(1);
}

std::vector<SettingField> CProjectOptionPage1::fields() const {
    return {{&s::AutoLoadProjectOnStartup, FieldKind::Flag, m_pAutoLoad},
            {&s::ShowSplashScreen, FieldKind::Flag, m_pSplash}};
}

// A note says where the other settings live, so that the page does not look
// broken.
CProjectOptionPage2::CProjectOptionPage2(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Advanced"));
    auto* note = new QLabel(QStringLiteral("There are no advanced workspace settings.\n\n"
                                           "The compiler and the interpreter are set up under "
                                           "Build > Settings."),
                            this);
    // Without wrapping, the longest line of the note would set the page's minimum width.
    note->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addStretch(1);
}
