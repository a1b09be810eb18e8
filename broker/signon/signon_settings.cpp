/*
 * Translates between the caret-separated texts and colour numbers in the registry and the sizes,
 * fonts and colours that Qt uses. DesignedValues captures the window first, because
 * LoadSignonSettings starts from a copy of that set and overlays what the registry holds.
 * ApplySignonSettings then puts the result on the window, and SaveSignonSettings writes back the
 * geometry whose saved mode asks for it. Text that cannot be read leaves the earlier value
 * standing.
 */
#include "broker/signon/signon_settings.h"

#include "broker/registry_store.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTextBrowser>
#include <QWidget>

namespace tolvane::broker {

namespace {

constexpr qint64 kSystemColorFlag = 0xFF000000LL;

// Pieces count from 1, so piece 2 of "2^40^100" is "40". A piece beyond the end is empty, which
// the number parsing in the callers then rejects.
QString Piece(const QString& text, int n) {
    return text.section(QLatin1Char('^'), n - 1, n - 1);
}

QPalette::ColorRole SystemRole(int index) {
    switch (index) {
    case 8: // window text
        return QPalette::Text;
    case 15: // button face
        return QPalette::Button;
    case 18: // button text
        return QPalette::ButtonText;
    default: // 5, the window background, and anything this platform has no role for
        return QPalette::Base;
    }
}

// number changes only on success, so a caller can put its default there first and ignore the
// result.
bool ReadNumber(const QString& text, qint64& number) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (ok) {
        number = value;
    }
    return ok;
}

} // namespace

// The cast to 32 bits turns a negative system colour into its bit pattern: -16777211 becomes
// 0xFF000005, whose low byte 5 selects the Base role. A plain number has red in the lowest byte,
// so 0x00FF0000 is pure blue.
QColor ColorFromNumber(qint64 number, const QPalette& palette) {
    const quint32 bits = static_cast<quint32>(number);
    if ((bits & kSystemColorFlag) == kSystemColorFlag) {
        return palette.color(QPalette::Active, SystemRole(static_cast<int>(bits & 0xFF)));
    }
    return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                  static_cast<int>((bits >> 16) & 0xFF));
}

// Gives a plain colour number, with red lowest and alpha dropped. A system colour that went
// through ColorFromNumber comes back as the fixed colour it had at that moment, not as its index.
qint64 NumberFromColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16);
}

QString StyleLetters(const QFont& font) {
    QString letters;
    if (font.bold()) {
        letters += 'B';
    }
    if (font.italic()) {
        letters += 'I';
    }
    if (font.underline()) {
        letters += 'U';
    }
    if (font.strikeOut()) {
        letters += 'S';
    }
    return letters;
}

// Sets all four styles either way, so an empty text turns every one of them off.
void ApplyStyleLetters(QFont& font, const QString& letters) {
    const QString upper = letters.toUpper();
    font.setBold(upper.contains('B'));
    font.setItalic(upper.contains('I'));
    font.setUnderline(upper.contains('U'));
    font.setStrikeOut(upper.contains('S'));
}

// Both numbers must parse before either output is written. "2^40^x" returns false and leaves first
// and second as the caller set them. The mode in piece 1 is not looked at here.
bool SavedPair(const QString& text, int& first, int& second) {
    if (text.isEmpty() || text == QLatin1String("0")) {
        return false;
    }
    bool ok1 = false;
    bool ok2 = false;
    const int a = Piece(text, 2).trimmed().toInt(&ok1);
    const int b = Piece(text, 3).trimmed().toInt(&ok2);
    if (!ok1 || !ok2) {
        return false;
    }
    first = a;
    second = b;
    return true;
}

int SavedMode(const QString& text) {
    const QString mode = Piece(text, 1).trimmed();
    return mode == QLatin1String("1") ? 1 : mode == QLatin1String("2") ? 2 : 0;
}

// A position stores top before left: "2^40^100" gives Top 40 and Left 100. SaveSignonSettings
// writes y before x to match.
void TSignonValues::setPosText(const QString& text) {
    PosText = text;
    SavedPair(text, Top, Left);
}

void TSignonValues::setSizeText(const QString& text) {
    SizeText = text;
    SavedPair(text, Width, Height);
}

// The two pieces are taken independently. An empty name keeps the present family, and a size that
// is missing, unreadable or not above zero keeps the present size.
void TSignonValues::setFontText(const QString& text) {
    FontText = text;
    const QString name = Piece(text, 1).trimmed();
    if (!name.isEmpty()) {
        Font.setFamilies({name});
    }
    bool ok = false;
    const int points = Piece(text, 2).trimmed().toInt(&ok);
    if (ok && points > 0) {
        Font.setPointSize(points);
    }
}

void TSignonValues::setStyleText(const QString& text) {
    StyleText = text;
    ApplyStyleLetters(Font, text);
}

// A font sized in pixels reports a point size of -1. The text then ends in "^-1", and setFontText
// ignores that size when it reads the text back.
void TSignonValues::setFontFrom(const QFont& font) {
    Font = font;
    FontText = font.family() + "^" + QString::number(font.pointSize());
    StyleText = StyleLetters(font);
}

// An empty registry text counts as not saved, so the designed font and styles show through.
void LoadSignonSettings(SignonSettings& settings) {
    TSignonValues current = settings.designed;
    current.PosText = QStringLiteral("0");
    current.SizeText = QStringLiteral("0");
    current.BackColor = kClWindow;
    current.TextColor = kClWindowText;
    auto read = [](const char* name) {
        return ReadRegText(RegistryRoot::currentUser, kSignonKey, name);
    };
    const QString pos = read("SignonPos");
    const QString size = read("SignonSiz");
    if (!pos.isEmpty()) {
        current.setPosText(pos);
    }
    if (!size.isEmpty()) {
        current.setSizeText(size);
    }
    ReadNumber(read("IntroBackClr"), current.BackColor);
    if (const QString font = read("IntroTextFont"); !font.isEmpty()) {
        current.setFontText(font);
    }
    ReadNumber(read("IntroTextClr"), current.TextColor);
    if (const QString style = read("IntroTextStyle"); !style.isEmpty()) {
        current.setStyleText(style);
    }
    // The raw texts are kept beside the parsed values because their mode decides at close whether
    // the geometry is written. An empty text has mode 0 and writes nothing.
    settings.current = current;
    settings.savedPosText = pos;
    settings.savedSizeText = size;
}

TSignonValues DesignedValues(const QWidget& window, const QTextBrowser& introText) {
    TSignonValues values;
    values.BackColor = kClWindow;
    values.TextColor = kClWindowText;
    values.setFontFrom(introText.font());
    values.Width = window.width();
    values.Height = window.height();
    values.Left = window.x();
    values.Top = window.y();
    return values;
}

void ApplyIntroLook(QTextBrowser& introText, const TSignonValues& values) {
    QPalette palette = introText.palette();
    // System colours are looked up in the application's palette, not the box's own, which an
    // earlier call may already have recoloured.
    const QPalette standard = QGuiApplication::palette();
    // Taken literally, 0 would paint the background black.
    const qint64 back = values.BackColor == 0 ? kClWindow : values.BackColor;
    palette.setColor(QPalette::Base, ColorFromNumber(back, standard));
    palette.setColor(QPalette::Text, ColorFromNumber(values.TextColor, standard));
    introText.setPalette(palette);
    introText.setFont(values.Font);
}

void CenterOnScreen(QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    const QRect area = screen->availableGeometry();
    // With an area of 1920 by 1080 at the origin, the centre is (959, 539), so a 600 by 400 window
    // moves to (659, 339).
    window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
}

void ApplySignonSettings(QWidget& window, QTextBrowser& introText, const SignonSettings& settings) {
    int width = 0;
    int height = 0;
    // The size is settled before the position, since centring works from the window's width and
    // height. A zero or negative saved size falls back to the designed one.
    if (SavedPair(settings.current.SizeText, width, height) && width > 0 && height > 0) {
        window.resize(width, height);
    } else {
        window.resize(settings.designed.Width, settings.designed.Height);
    }
    int top = 0;
    int left = 0;
    if (SavedPair(settings.current.PosText, top, left)) {
        window.move(left, top);
    } else {
        CenterOnScreen(window);
    }
    ApplyIntroLook(introText, settings.current);
}

void SaveSignonSettings(const QWidget& window, const SignonSettings& settings) {
    // A window of 640 by 480 is written as "2^640^480", which keeps mode 2 for the next load.
    if (SavedMode(settings.savedSizeText) == 2) {
        WriteRegText(RegistryRoot::currentUser, kSignonKey, "SignonSiz",
                     QStringLiteral("2^%1^%2").arg(window.width()).arg(window.height()));
    }
    if (SavedMode(settings.savedPosText) == 2) {
        WriteRegText(RegistryRoot::currentUser, kSignonKey, "SignonPos",
                     QStringLiteral("2^%1^%2").arg(window.y()).arg(window.x()));
    }
}

// A width of 1024 without "LARGE" in the appearance name returns the default rule, which changes
// nothing. With "LARGE" it maximises at 15 points. A width of 640 maximises at 9 points whatever
// the name is.
LargeScreenRule LargeFontsRule(const QString& appearance, int screenWidth) {
    LargeScreenRule rule;
    if (!appearance.toUpper().contains(QLatin1String("LARGE")) && screenWidth >= 800) {
        return rule;
    }
    rule.maximise = true;
    rule.fontSize = screenWidth <= 699    ? 9
                    : screenWidth <= 749  ? 10
                    : screenWidth <= 899  ? 11
                    : screenWidth <= 1099 ? 15
                    : screenWidth <= 1199 ? 16
                                          : 19;
    return rule;
}

} // namespace tolvane::broker
