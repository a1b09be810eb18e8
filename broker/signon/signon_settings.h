#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRect>
#include <QString>

class QTextBrowser;
class QWidget;

// The look of the sign-on window as each user keeps it (current user's "Software\Mondrel\Signon").
namespace tolvane::broker {

// Colours are stored as the platform's signed colour numbers: 0x00BBGGRR, or a system colour
// (the high byte set, the low byte the system colour's index).
inline constexpr qint64 kClWindow = -16777211;     // the system's window background
inline constexpr qint64 kClWindowText = -16777208; // the system's window text
QColor ColorFromNumber(qint64 number, const QPalette& palette);
qint64 NumberFromColor(const QColor& color);

// The style letters "B", "I", "U", "S" of the styles that are on, in this order.
QString StyleLetters(const QFont& font);
// font with the styles the letters name on and the others off; letters in any order or case.
void ApplyStyleLetters(QFont& font, const QString& letters);

// One complete set of the sign-on window's settings.
class TSignonValues {
public:
    int Height = 0;
    int Width = 0;
    qint64 TextColor = kClWindowText;
    QString PosText = QStringLiteral("0");
    QString SizeText = QStringLiteral("0");
    QString FontText;
    QString StyleText;
    qint64 BackColor = kClWindow;
    QFont Font;
    int Top = 0;
    int Left = 0;

    // Also sets Top (piece 2) and Left (piece 3) unless text is "0" or they are not numbers.
    void setPosText(const QString& text);
    // Also sets Width (piece 2) and Height (piece 3) unless text is "0" or they are not numbers.
    void setSizeText(const QString& text);
    // "name^points": also sets the font's family and size.
    void setFontText(const QString& text);
    // Also sets the font's styles.
    void setStyleText(const QString& text);
    void setTextColor(qint64 color) { TextColor = color; }
    // The font text and style text of font.
    void setFontFrom(const QFont& font);
};

// Pieces 2 and 3 of a saved position or size text ("mode^a^b") as whole numbers; false when the
// text is "0", empty or they cannot be read.
bool SavedPair(const QString& text, int& first, int& second);
// Piece 1 of a saved position or size text as 0, 1 or 2 (anything else: 0).
int SavedMode(const QString& text);

// The two sets that live with the sign-on window, and the saved texts its close writes back.
struct SignonSettings {
    TSignonValues designed;
    TSignonValues current;
    QString savedPosText;
    QString savedSizeText;
};

// The current values: the designed ones overlaid with what the registry holds.
void LoadSignonSettings(SignonSettings& settings);

// The designed values of a window as it stands and its introduction text box.
TSignonValues DesignedValues(const QWidget& window, const QTextBrowser& introText);

// Background colour (0 counts as the system's window colour), text colour and font of values.
void ApplyIntroLook(QTextBrowser& introText, const TSignonValues& values);

// Size and position from the current values (designed size and centred where nothing usable is
// saved), and the introduction text's look.
void ApplySignonSettings(QWidget& window, QTextBrowser& introText, const SignonSettings& settings);
// Writes back the size and position whose saved mode is 2 ("Remember").
void SaveSignonSettings(const QWidget& window, const SignonSettings& settings);

// window centred on its screen, keeping its size.
void CenterOnScreen(QWidget& window);

// The large-fonts and narrow-screen rule: whether the window is maximised and, if so, the
// introduction text's font size for the screen width.
struct LargeScreenRule {
    bool maximise = false;
    int fontSize = 0;
};
LargeScreenRule LargeFontsRule(const QString& appearance, int screenWidth);

} // namespace tolvane::broker
