#pragma once
// The random input of the window fuzz test: a seeded generator, key strokes with their modifiers
// and texts, and what arrives on a serial line (frames good and damaged, bytes with line errors,
// breaks, modem answers).

#include <QString>
#include <Qt>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace z102::guifuzz {

// One generator per run: the same seed gives the same stream of choices.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : g_(seed) {}
    std::uint64_t Next() { return g_(); }
    // 0 .. n-1 (0 when n <= 0).
    int Below(int n) { return n <= 0 ? 0 : static_cast<int>(g_() % static_cast<std::uint64_t>(n)); }
    int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
    // True with a probability of p per mille.
    bool Permille(int p) { return Below(1000) < p; }
    std::uint8_t Byte() { return static_cast<std::uint8_t>(g_() & 0xFF); }
    template <class C>
    auto& Pick(C& items) {
        return items[static_cast<std::size_t>(Below(static_cast<int>(items.size())))];
    }
    // An index chosen by weights.
    int Weighted(std::initializer_list<int> weights);

private:
    std::mt19937_64 g_;
};

struct KeyStroke {
    int key = 0;
    Qt::KeyboardModifiers mods;
    QString text;
};

// Any key of a PC keyboard (letters, digits, function keys, editing and movement keys, lone
// modifiers) with Shift, Ctrl and Alt in any combination, and the text the key types. The path
// separator and the tilde are never typed, so a typed file name stays in the current folder.
KeyStroke RandomKey(Rng& r);
// A key for a drop-down menu: movement, Return, Esc or a letter.
KeyStroke RandomMenuKey(Rng& r);
// A random combination of Shift, Ctrl and Alt (none most often).
Qt::KeyboardModifiers RandomModifiers(Rng& r);

// Bytes that arrive on a line in one read, with the line error of their last byte.
struct LineChunk {
    std::vector<std::uint8_t> bytes;
    std::uint16_t lineError = 0;
};

// What a station, a modem or a noisy line sends: FT1.2 fixed and variable frames with correct and
// with broken checksums, lengths and ends, single characters, noise, bytes with parity, framing
// and overrun errors, breaks and modem text lines. linkAddressLength: octets of the link address
// (0..2) the frames are built with.
LineChunk RandomLineInput(Rng& r, int linkAddressLength);

}  // namespace z102::guifuzz
