// The random input of the window fuzz test: keys and serial-line bytes.

#include "tests/guifuzz/FuzzInput.h"

#include <array>
#include <numeric>

#include "platform/SerialPort.h"

namespace z102::guifuzz {

// Draws x below the sum of the weights, then subtracts each weight in turn until x falls inside
// one. For example, with weights {30, 12, 22} the total is 64; x = 35 is not below 30, becomes 5,
// and 5 < 12 gives index 1. If every weight is zero, x is 0, no weight exceeds it, and the last
// index is returned.
int Rng::Weighted(std::initializer_list<int> weights) {
    const int total = std::accumulate(weights.begin(), weights.end(), 0);
    int x = Below(total);
    int i = 0;
    for (const int w : weights) {
        if (x < w) return i;
        x -= w;
        ++i;
    }
    return i - 1;
}

// The weights add up to 100, so each is a percentage. Index 0, with no modifier, takes 55 of them
// and falls to the default.
Qt::KeyboardModifiers RandomModifiers(Rng& r) {
    switch (r.Weighted({55, 12, 12, 8, 5, 3, 3, 2})) {
        case 1: return Qt::ShiftModifier;
        case 2: return Qt::ControlModifier;
        case 3: return Qt::AltModifier;
        case 4: return Qt::ShiftModifier | Qt::ControlModifier;
        case 5: return Qt::ControlModifier | Qt::AltModifier;
        case 6: return Qt::ShiftModifier | Qt::AltModifier;
        case 7: return Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
        default: return Qt::NoModifier;
    }
}

namespace {

// Keys that type a character, with the character without and with Shift.
struct Printable {
    int key;
    char plain;
    char shifted;
};
// Each key with its character without and with Shift. TextOf picks between the two by the
// modifiers.
constexpr std::array<Printable, 14> kPunctuation = {{
    {Qt::Key_Space, ' ', ' '},       {Qt::Key_Comma, ',', ';'},     {Qt::Key_Period, '.', ':'},
    {Qt::Key_Minus, '-', '_'},       {Qt::Key_Plus, '+', '*'},      {Qt::Key_Semicolon, ';', ';'},
    {Qt::Key_Dollar, '$', '$'},      {Qt::Key_NumberSign, '#', '#'}, {Qt::Key_Equal, '=', '='},
    {Qt::Key_ParenLeft, '(', '('},   {Qt::Key_BracketRight, ']', '}'}, {Qt::Key_Apostrophe, '\'', '"'},
    {Qt::Key_Percent, '%', '%'},     {Qt::Key_Backslash, '\\', '|'},
}};

// Keys that type nothing, or a control character.
struct Control {
    int key;
    // Zero marks a key that types nothing.
    char text;  // 0: none
};
// Holds the lone modifier keys as well, so that a press of Shift or Ctrl alone is sent too. Return
// and Enter both type '\r'.
constexpr std::array<Control, 28> kControls = {{
    {Qt::Key_Escape, '\x1b'},  {Qt::Key_Tab, '\t'},       {Qt::Key_Backtab, 0},     {Qt::Key_Backspace, '\b'},
    {Qt::Key_Return, '\r'},    {Qt::Key_Enter, '\r'},     {Qt::Key_Insert, 0},      {Qt::Key_Delete, '\x7f'},
    {Qt::Key_Pause, 0},        {Qt::Key_Print, 0},        {Qt::Key_Home, 0},        {Qt::Key_End, 0},
    {Qt::Key_Left, 0},         {Qt::Key_Up, 0},           {Qt::Key_Right, 0},       {Qt::Key_Down, 0},
    {Qt::Key_PageUp, 0},       {Qt::Key_PageDown, 0},     {Qt::Key_Menu, 0},        {Qt::Key_Shift, 0},
    {Qt::Key_Control, 0},      {Qt::Key_Alt, 0},          {Qt::Key_Meta, 0},        {Qt::Key_CapsLock, 0},
    {Qt::Key_NumLock, 0},      {Qt::Key_ScrollLock, 0},   {Qt::Key_Clear, 0},       {Qt::Key_Help, 0},
}};

// The text of a key with these modifiers: Ctrl turns a letter into its control character, Alt
// types nothing.
QString TextOf(char plain, char shifted, Qt::KeyboardModifiers mods) {
    // Alt outranks the other modifiers. Ctrl maps a letter of either case to its control code, so
    // Ctrl+Shift+b gives 'B' and then 2. Ctrl with any other character types nothing.
    if (mods.testFlag(Qt::AltModifier)) return {};
    const char c = mods.testFlag(Qt::ShiftModifier) ? shifted : plain;
    if (mods.testFlag(Qt::ControlModifier)) {
        if (c >= 'a' && c <= 'z') return QString(QChar(c - 'a' + 1));
        if (c >= 'A' && c <= 'Z') return QString(QChar(c - 'A' + 1));
        return {};
    }
    return QString(QChar(c));
}

}  // namespace

// The modifiers are drawn first, because the text of every case below depends on them. The six
// case weights add up to 100.
KeyStroke RandomKey(Rng& r) {
    KeyStroke k;
    k.mods = RandomModifiers(r);
    switch (r.Weighted({30, 12, 22, 8, 25, 3})) {
        case 0: {  // a letter
            const int i = r.Below(26);
            k.key = Qt::Key_A + i;
            k.text = TextOf(static_cast<char>('a' + i), static_cast<char>('A' + i), k.mods);
            break;
        }
        case 1: {  // a digit (1..7 are the view keys)
            const int i = r.Below(10);
            k.key = Qt::Key_0 + i;
            // The characters of Shift with the digits 0 to 9. The table holds no '/'.
            static constexpr char kShifted[] = ")!\"#$%&'()";
            k.text = TextOf(static_cast<char>('0' + i), kShifted[i], k.mods);
            break;
        }
        case 2:  // F1..F12, sometimes beyond
            // In 5% of cases F13 to F24 is chosen; otherwise F1 to F12. Function keys get no text.
            k.key = r.Permille(50) ? Qt::Key_F13 + r.Below(12) : Qt::Key_F1 + r.Below(12);
            break;
        case 3: {
            const Printable& p = r.Pick(kPunctuation);
            k.key = p.key;
            k.text = TextOf(p.plain, p.shifted, k.mods);
            break;
        }
        case 4: {
            const Control& c = r.Pick(kControls);
            k.key = c.key;
            // A control character is typed unless Alt is held. Ctrl and Shift leave it as it is.
            if (c.text != 0 && !k.mods.testFlag(Qt::AltModifier)) k.text = QString(QChar(c.text));
            break;
        }
        default:  // a key code no keyboard of ours sends
            // One of 256 codes. Such a key carries no text.
            k.key = r.Between(0x01000100, 0x010001FF);
            break;
    }
    return k;
}

// In 70% of cases one of the eight movement and confirm keys is used, without modifiers; only
// Return gets a text. The other 30% take any key from RandomKey.
KeyStroke RandomMenuKey(Rng& r) {
    static constexpr std::array<int, 8> kKeys = {Qt::Key_Up,     Qt::Key_Down,  Qt::Key_Left, Qt::Key_Right,
                                                 Qt::Key_Return, Qt::Key_Escape, Qt::Key_Home, Qt::Key_End};
    KeyStroke k;
    if (r.Permille(700)) {
        k.key = r.Pick(kKeys);
        if (k.key == Qt::Key_Return) k.text = QStringLiteral("\r");
        return k;
    }
    return RandomKey(r);
}

namespace {

// Adds the octets in [from, to) and wraps at 256. For example, 0xF0 + 0x20 gives 0x10.
std::uint8_t Sum(const std::vector<std::uint8_t>& f, std::size_t from, std::size_t to) {
    std::uint8_t s = 0;
    for (std::size_t i = from; i < to; ++i) s = static_cast<std::uint8_t>(s + f[i]);
    return s;
}

// In 80% of cases the address is 0 to 5, so that it often matches a station; otherwise it is any
// 16-bit value. The low octet is written first: 0x1234 with two octets gives 0x34 0x12, with one
// octet only 0x34, and with zero octets nothing.
void PutAddress(Rng& r, std::vector<std::uint8_t>& f, int octets) {
    const int a = r.Permille(800) ? r.Between(0, 5) : r.Between(0, 0xFFFF);
    for (int i = 0; i < octets; ++i) f.push_back(static_cast<std::uint8_t>(a >> (8 * i)));
}

// Control fields of both directions: requests of a master, answers of a station, FCB/FCV/ACD/DFC.
std::uint8_t ControlField(Rng& r) {
    static constexpr std::array<std::uint8_t, 14> kCommon = {0x40, 0x49, 0x4B, 0x53, 0x73, 0x5A, 0x7A,
                                                             0x5B, 0x7B, 0x00, 0x08, 0x09, 0x0B, 0x28};
    // In 85% of cases one of the listed values is used; otherwise any byte.
    return r.Permille(850) ? r.Pick(kCommon) : r.Byte();
}

// The checksum starts at index 1, so it covers the control field and the address but not the start
// octet. With control 0x49 and a one-octet address 1, the frame is 10 49 01 4A 16. A frame always
// has at least four octets.
std::vector<std::uint8_t> FixedFrame(Rng& r, int octets) {
    std::vector<std::uint8_t> f = {0x10, ControlField(r)};
    PutAddress(r, f, octets);
    f.push_back(Sum(f, 1, f.size()));
    f.push_back(0x16);
    return f;
}

std::vector<std::uint8_t> VariableFrame(Rng& r, int octets) {
    static constexpr std::array<std::uint8_t, 16> kTypes = {1,   2,   3,   4,   5,   6,   7,   8,
                                                            100, 101, 102, 103, 120, 121, 122, 180};
    // Both length octets are zero here and are filled in once the frame's size is known.
    std::vector<std::uint8_t> f = {0x68, 0, 0, 0x68, ControlField(r)};
    PutAddress(r, f, octets);
    f.push_back(r.Permille(900) ? r.Pick(kTypes) : r.Byte());       // type identification
    // In 90% of cases there are 0 to 12 objects. Otherwise there are 0 to 127, with the top bit
    // set half the time, so any value up to 255 is possible.
    const int objects = r.Permille(900) ? r.Between(0, 12) : r.Between(0, 0x7F) | (r.Below(2) << 7);
    f.push_back(static_cast<std::uint8_t>(objects));                // variable structure qualifier
    f.push_back(static_cast<std::uint8_t>(r.Permille(900) ? r.Between(1, 13) : r.Byte()));  // cause
    // Usually enough octets for the objects at 1 to 7 octets each, plus 3 and up to 7 spare. Zeros
    // make up 30% of them. The loop stops at 257 octets, so the user data never exceeds 253 and
    // fits in one length octet.
    const int more = r.Permille(900) ? 3 + objects * r.Between(1, 7) + r.Below(8) : r.Between(0, 250);
    for (int i = 0; i < more && f.size() < 4 + 253; ++i) f.push_back(r.Permille(300) ? 0 : r.Byte());
    // The user data runs from the control field (index 4) to the last data octet. The checksum
    // below covers exactly the same range.
    const std::size_t userData = f.size() - 4;
    f[1] = f[2] = static_cast<std::uint8_t>(userData);
    f.push_back(Sum(f, 4, f.size()));
    f.push_back(0x16);
    return f;
}

// One change that breaks a frame: a wrong byte, a cut, a wrong length or checksum, a lost end.
void Damage(Rng& r, std::vector<std::uint8_t>& f) {
    // Every branch changes the frame, except a new end octet that happens to equal the old one.
    // XOR with 1 to 255 always alters the chosen byte. The cut leaves 0 to size-1 octets, so the
    // frame may end up empty. Branch 2 flips the low bit of the checksum octet.
    switch (r.Below(4)) {
        case 0:
            f[static_cast<std::size_t>(r.Below(static_cast<int>(f.size())))] ^= static_cast<std::uint8_t>(1 + r.Below(255));
            break;
        case 1:
            f.resize(static_cast<std::size_t>(r.Below(static_cast<int>(f.size()))));
            break;
        case 2:
            if (f.size() > 2) f[f.size() - 2] ^= 0x01;  // checksum
            break;
        default:
            f.back() = r.Byte();  // end octet
            break;
    }
}

}  // namespace

LineChunk RandomLineInput(Rng& r, int linkAddressLength) {
    LineChunk c;
    // In 5% of cases the frames are built with a different address length, 0 to 2, than the one
    // configured. The nine case weights add up to 100.
    const int octets = r.Permille(950) ? linkAddressLength : r.Between(0, 2);
    switch (r.Weighted({30, 28, 4, 10, 8, 6, 3, 6, 5})) {
        case 0:
            c.bytes = FixedFrame(r, octets);
            break;
        case 1:
            c.bytes = VariableFrame(r, octets);
            break;
        case 2:
            c.bytes = {0xE5};
            break;
        case 3:
            c.bytes = r.Below(2) == 0 ? FixedFrame(r, octets) : VariableFrame(r, octets);
            Damage(r, c.bytes);
            break;
        case 4: {  // noise
            // In 10% of cases up to 600 bytes; otherwise 1 to 40.
            const int n = r.Between(1, r.Permille(100) ? 600 : 40);
            for (int i = 0; i < n; ++i) c.bytes.push_back(r.Byte());
            break;
        }
        case 5: {  // a faulty byte ends the chunk
            c.bytes = r.Below(2) == 0 ? FixedFrame(r, octets) : VariableFrame(r, octets);
            // The frame may be cut to any length, including its full length. If it is cut to
            // nothing, one byte is added below so that the error has a last byte to belong to.
            c.bytes.resize(static_cast<std::size_t>(r.Between(0, static_cast<int>(c.bytes.size()))));
            static constexpr std::array<std::uint16_t, 3> kErrors = {platform::kLineOverrun, platform::kLineParity,
                                                                     platform::kLineFraming};
            c.lineError = r.Pick(kErrors);
            if (c.bytes.empty()) c.bytes.push_back(r.Byte());
            break;
        }
        case 6:  // a break
            // A break carries no bytes, only the error.
            c.lineError = platform::kLineBreak;
            break;
        case 7: {  // a modem's answer, or a line of text
            static const std::array<std::string, 10> kLines = {"OK\r\n",     "CONNECT 9600\r\n", "RING\r\n",
                                                                "NO CARRIER\r\n", "BUSY\r\n", "ERROR\r\n",
                                                                "NO DIALTONE\r\n", "CONNECT\r", "\r\n", "ATZ\r"};
            std::string s = r.Pick(kLines);
            // In 20% of cases the line is replaced by 0 to 300 printable ASCII characters followed
            // by CR LF.
            if (r.Permille(200)) {
                s.clear();
                const int n = r.Between(0, 300);
                for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(r.Between(0x20, 0x7E)));
                s += "\r\n";
            }
            c.bytes.assign(s.begin(), s.end());
            break;
        }
        default: {  // several frames in one read
            // Between 2 and 12 frames, one in three of them variable, joined with no gap between
            // them.
            const int n = r.Between(2, 12);
            for (int i = 0; i < n; ++i) {
                const auto f = r.Below(3) == 0 ? VariableFrame(r, octets) : FixedFrame(r, octets);
                c.bytes.insert(c.bytes.end(), f.begin(), f.end());
            }
            break;
        }
    }
    return c;
}

}  // namespace z102::guifuzz
