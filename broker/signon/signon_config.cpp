/*
 * Lets the user change the sign-on window's position, size and intro text look, and stores the
 * result in the registry. ShowDialog loads the settings, copies them into pending fields such as
 * BackColor and FontText, and runs the properties dialog. The colour and font handlers change only
 * those pending fields while it is open. After it closes, ApplyChoices moves them into the current
 * settings and the registry, ResetToDefaults restores the designed values, and Cancel does
 * neither. Both of those read m_dialog, so the dialog must still exist when they run.
 */
#include "broker/signon/signon_config.h"

#include "broker/registry_store.h"
#include "broker/signon/dialog_frame.h"
#include "broker/signon/error_report.h"
#include "broker/signon/help_file.h"
#include "broker/signon/signon_prompt.h"

#include <QApplication>
#include <QButtonGroup>
#include <QColorDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyle>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace tolvane::broker {

namespace {

constexpr int kConfigHelpTopic = 2;
constexpr int kDefaultsHelpTopic = 4;

// Builds a titled box of radio buttons whose ids are their positions in choices, which is what
// index and setIndex rely on. The button group comes back through the reference and belongs to the
// box. Object names get the id as a suffix, such as "rgrWindowSize_0".
QGroupBox* RadioGroup(QWidget* parent, const char* name, const QString& title,
                      const QStringList& choices, QButtonGroup*& group) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    group = new QButtonGroup(box);
    auto* layout = new QVBoxLayout(box);
    for (int i = 0; i < choices.size(); ++i) {
        auto* radio = new QRadioButton(choices[i], box);
        radio->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
        group->addButton(radio, i);
        layout->addWidget(radio);
    }
    layout->addStretch();
    return box;
}

} // namespace

TfrmSignonDialog::TfrmSignonDialog(const QString& question, QWidget* parent)
    : QDialog(parent), lblQuestion(new QLabel(question, this)), btnOK(new QPushButton("OK", this)),
      btnNo(new QPushButton("NO", this)) {
    SetUpSignonDialog(*this, "frmSignonDialog", "Configuration Selection Question");
    lblQuestion->setObjectName("lblQuestion");
    lblQuestion->setWordWrap(true);
    lblQuestion->setMinimumWidth(lblQuestion->fontMetrics().averageCharWidth() * 48);
    auto* icon = new QLabel(this);
    const int extent = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(extent));
    icon->setAlignment(Qt::AlignTop);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnNo->setObjectName("btnNo");
    connect(btnOK, &QPushButton::clicked, this, [this] { done(Ok); });
    connect(btnNo, &QPushButton::clicked, this, [this] { done(No); });

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(8);
    top->addWidget(lblQuestion, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addLayout(ButtonRow({btnOK, btnNo}, RowAlignment::centre));
    // The layout keeps the window at its size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Results other than Ok and No become Closed, so callers can tell a refusal from a question left
// unanswered.
TfrmSignonDialog::Answer TfrmSignonDialog::Ask(QWidget* parent, const QString& question) {
    TfrmSignonDialog dialog(question, parent);
    const int result = dialog.exec();
    return result == Ok ? Ok : result == No ? No : Closed;
}

TfrmSignonConfig::TfrmSignonConfig(QWidget* parent) : QDialog(parent) {
    SetUpSignonDialog(*this, "frmSignonConfig", "Sign-on Properties");

    rgrWindowPosition = RadioGroup(this, "rgrWindowPosition", "Window Position",
                                   {"Center", "Current", "Remember"}, positionGroup);
    rgrWindowSize = RadioGroup(this, "rgrWindowSize", "Window Size",
                               {"Normal", "Current", "Remember"}, sizeGroup);
    auto* intro = new QGroupBox("Intro Text", this);
    intro->setObjectName("grpIntroText");
    Button1 = new QPushButton("Change Font", intro);
    Button1->setObjectName("Button1");
    Button1->setAutoDefault(false);
    rgrIntroBackClr = RadioGroup(intro, "rgrIntroBackClr", "Background Color",
                                 {"Current", "Select New"}, backgroundGroup);
    auto* introLayout = new QVBoxLayout(intro);
    introLayout->addWidget(Button1);
    introLayout->addWidget(rgrIntroBackClr);

    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    // Enter cancels unless the user picks another button. The remaining buttons have auto-default
    // switched off, because an auto-default button takes over the default role when it gets the
    // focus.
    CancelBtn->setDefault(true);
    HelpBtn = new QPushButton("&Help", this);
    HelpBtn->setObjectName("HelpBtn");
    btnDefaults = new QPushButton("&Defaults", this);
    btnDefaults->setObjectName("btnDefaults");
    for (QPushButton* button : {OKBtn, HelpBtn, btnDefaults}) {
        button->setAutoDefault(false);
    }
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Only closes the dialog with its own result code; the confirmation and the reset follow in
    // ShowDialog once exec has returned.
    connect(btnDefaults, &QPushButton::clicked, this, [this] { done(kDefaults); });
    connect(HelpBtn, &QPushButton::clicked, this,
            [this] { Guarded([this] { ShowHelpTopic(this, kConfigHelpTopic); }); });
    // With the widget context this key works only while the Defaults button has the focus, and it
    // asks for that button's own topic.
    auto* f1 = new QShortcut(QKeySequence::HelpContents, btnDefaults);
    f1->setContext(Qt::WidgetShortcut);
    connect(f1, &QShortcut::activated, this,
            [this] { Guarded([this] { ShowHelpTopic(this, kDefaultsHelpTopic); }); });

    auto* groups = new QHBoxLayout;
    groups->addWidget(rgrWindowPosition);
    groups->addWidget(rgrWindowSize);
    groups->addWidget(intro);
    QHBoxLayout* buttons = ButtonRow({OKBtn, CancelBtn, HelpBtn});
    // The row begins with a stretch. Inserting before it puts Defaults at the far left and leaves
    // the other three at the right.
    buttons->insertWidget(0, btnDefaults);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// checkedId is -1 when no button is checked; that counts as the first choice, 0.
int TfrmSignonConfig::index(const QButtonGroup* group) const {
    return std::max(group->checkedId(), 0);
}

// An index without a button leaves the present choice as it is.
void TfrmSignonConfig::setIndex(QButtonGroup* group, int index) {
    if (QAbstractButton* button = group->button(index)) {
        button->setChecked(true);
    }
}

TSignonConfiguration::TSignonConfiguration(SignonSettings& settings, QWidget& window,
                                           QTextBrowser& introText, QObject* owner)
    : QObject(owner), m_settings(settings), m_window(window), m_introText(introText) {}

// Lays the pending font and style over a copy of the current values, so the font dialog opens on
// the user's latest choice while the settings stay untouched until OK.
QFont TSignonConfiguration::workingFont() const {
    TSignonValues values = m_settings.current;
    values.setFontText(FontText);
    values.setStyleText(StyleText);
    return values.Font;
}

void TSignonConfiguration::ShowDialog() {
    LoadSignonSettings(m_settings);
    TfrmSignonConfig dialog(&m_window);
    // Points to a local object. It serves as parent for the nested dialogs and as the source of
    // the radio choices, and is cleared before the dialog goes out of scope.
    m_dialog = &dialog;
    // Must come before HelpFile is read, so that the field gets the agent's file. The previous
    // help file returns when this function ends.
    const HelpFileSwitch help(AgentHelpFile());
    HelpFile = CurrentHelpFile();

    dialog.setIndex(dialog.backgroundGroup, 0);
    // Checking a button from code does not emit idClicked, so the pending colour is set by a
    // direct call.
    ChooseBackground(0);
    dialog.setIndex(dialog.positionGroup, SavedMode(m_settings.current.PosText));
    dialog.setIndex(dialog.sizeGroup, SavedMode(m_settings.current.SizeText));
    FontText = m_settings.current.FontText;
    StyleText = m_settings.current.StyleText;
    TextColor = m_settings.current.TextColor;
    // idClicked comes with each user click, even on the button already checked, so a second click
    // on "Select New" asks again.
    connect(dialog.backgroundGroup, &QButtonGroup::idClicked, this,
            [this](int id) { Guarded([this, id] { ChooseBackground(id); }); });
    connect(dialog.Button1, &QPushButton::clicked, this,
            [this] { Guarded([this] { ChooseFont(); }); });

    dialog.raise();
    dialog.activateWindow();
    const int result = dialog.exec();
    // Any other result discards the pending fields; the next ShowDialog fills them afresh.
    if (result == QDialog::Accepted) {
        ApplyChoices();
    } else if (result == TfrmSignonConfig::kDefaults) {
        ResetToDefaults();
    }
    m_dialog = nullptr;
}

// Index 0 returns to the current colour and drops an earlier pick. Any other index asks first, and
// closing the question or cancelling the colour dialog leaves BackColor as it was.
void TSignonConfiguration::ChooseBackground(int index) {
    if (index == 0) {
        BackColor = m_settings.current.BackColor;
        return;
    }
    QWidget* parent = m_dialog ? static_cast<QWidget*>(m_dialog) : &m_window;
    switch (TfrmSignonDialog::Ask(
        parent, "Do you want to use the standard Windows Window Background Color?")) {
    case TfrmSignonDialog::Ok:
        BackColor = kClWindow;
        break;
    case TfrmSignonDialog::No: {
        const QColor chosen = QColorDialog::getColor(
            ColorFromNumber(BackColor, QGuiApplication::palette()), parent, "Background Color");
        if (chosen.isValid()) {
            BackColor = NumberFromColor(chosen);
        }
        break;
    }
    case TfrmSignonDialog::Closed:
        break;
    }
}

// OK takes the designed font together with the designed text colour. No opens the font dialog and,
// if that is accepted, the colour dialog; cancelling the second keeps the new font with the
// pending colour. Closing the question changes nothing.
void TSignonConfiguration::ChooseFont() {
    QWidget* parent = m_dialog ? static_cast<QWidget*>(m_dialog) : &m_window;
    const auto answer =
        TfrmSignonDialog::Ask(parent, "Do you want to use the Default Font face and size?");
    if (answer == TfrmSignonDialog::Closed) {
        return;
    }
    QFont font = m_settings.designed.Font;
    qint64 color = m_settings.designed.TextColor;
    if (answer == TfrmSignonDialog::No) {
        bool ok = false;
        font = QFontDialog::getFont(&ok, workingFont(), parent, "Font");
        color = TextColor;
        if (!ok) {
            font = workingFont();
        } else {
            // This platform's font dialog has no colour choice; the text colour is asked for next.
            const QColor chosen = QColorDialog::getColor(
                ColorFromNumber(TextColor, QGuiApplication::palette()), parent, "Text Color");
            if (chosen.isValid()) {
                color = NumberFromColor(chosen);
            }
        }
    }
    // The font is held as family and point size, so Arial at 10 points becomes "Arial^10". Bold
    // and similar traits go into StyleText separately.
    FontText = font.family() + "^" + QString::number(font.pointSize());
    StyleText = StyleLetters(font);
    TextColor = color;
}

void TSignonConfiguration::ApplyChoices() {
    // Without an open dialog the modes come from the current settings, so they carry over
    // unchanged.
    const int position =
        m_dialog ? m_dialog->index(m_dialog->positionGroup) : SavedMode(m_settings.current.PosText);
    const int size =
        m_dialog ? m_dialog->index(m_dialog->sizeGroup) : SavedMode(m_settings.current.SizeText);
    // Mode 0 is stored alone; other modes add the top and then the left. Mode 2 with the window at
    // x 100, y 50 gives "2^50^100". The size below puts width before height, so mode 1 at 400 by
    // 300 gives "1^400^300". Both are read before applyToWindow moves and resizes the window.
    PosText = position == 0
                  ? QStringLiteral("0")
                  : QStringLiteral("%1^%2^%3").arg(position).arg(m_window.y()).arg(m_window.x());
    SizeText =
        size == 0
            ? QStringLiteral("0")
            : QStringLiteral("%1^%2^%3").arg(size).arg(m_window.width()).arg(m_window.height());
    m_settings.savedPosText = PosText;
    m_settings.savedSizeText = SizeText;

    TSignonValues& current = m_settings.current;
    const TSignonValues& designed = m_settings.designed;
    // A value equal to the designed one is deleted from the registry instead of written, so only
    // departures from the design are stored.
    auto store = [](const char* name, const QString& value, bool isDesigned) {
        if (isDesigned) {
            DeleteRegValue(RegistryRoot::currentUser, kSignonKey, name);
        } else {
            WriteRegText(RegistryRoot::currentUser, kSignonKey, name, value);
        }
    };
    // Each value is compared with the current one, so an unchanged setting causes no registry
    // access. The comparison with the designed value then decides between writing and deleting.
    if (BackColor != current.BackColor) {
        current.BackColor = BackColor;
        store("IntroBackClr", QString::number(BackColor), BackColor == designed.BackColor);
    }
    if (TextColor != current.TextColor) {
        current.setTextColor(TextColor);
        store("IntroTextClr", QString::number(TextColor), TextColor == designed.TextColor);
    }
    if (FontText != current.FontText) {
        current.setFontText(FontText);
        store("IntroTextFont", FontText, FontText == designed.FontText);
    }
    if (StyleText != current.StyleText) {
        current.setStyleText(StyleText);
        store("IntroTextStyle", StyleText, StyleText == designed.StyleText);
    }
    // The text includes the coordinates, so moving the window is a change even when the mode stays
    // the same: "1^50^100" against "1^60^100".
    if (PosText != current.PosText) {
        current.setPosText(PosText);
        store("SignonPos", PosText, PosText == designed.PosText);
    }
    if (SizeText != current.SizeText) {
        current.setSizeText(SizeText);
        store("SignonSiz", SizeText, SizeText == designed.SizeText);
    }
    applyToWindow();
}

void TSignonConfiguration::ResetToDefaults() {
    QWidget* parent = m_dialog ? static_cast<QWidget*>(m_dialog) : &m_window;
    // No is the preset button, so Enter keeps the settings. By now the properties dialog has
    // closed, so declining also drops its pending choices.
    if (SignonMessage(parent, QMessageBox::Warning,
                      "Are you sure you want to reset all settings to their defaults?",
                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
        return;
    }
    // The same six names that ApplyChoices stores; a new setting has to be added in both places.
    for (const char* name : {"SignonPos", "SignonSiz", "IntroBackClr", "IntroTextClr",
                             "IntroTextFont", "IntroTextStyle"}) {
        DeleteRegValue(RegistryRoot::currentUser, kSignonKey, name);
    }
    // "0" is the text ApplyChoices builds for Center and Normal, the first choice in each group.
    m_settings.savedPosText = QStringLiteral("0");
    m_settings.savedSizeText = QStringLiteral("0");
    m_settings.current = m_settings.designed;
    applyToWindow();
}

void TSignonConfiguration::applyToWindow() {
    ApplyIntroLook(m_introText, m_settings.current);
    const TSignonValues& designed = m_settings.designed;
    m_window.move(designed.Left, designed.Top);
    m_window.resize(designed.Width, designed.Height);
}

} // namespace tolvane::broker
