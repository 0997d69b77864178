// Raw send telegrams: conversion from a structured telegram, memo lines and memo parsing.

#include "link/RawTelegram.h"

#include <algorithm>

#include "core/Encoding.h"
#include "core/TextHelpers.h"
#include "core/Vocabulary.h"
#include "link/Frames.h"
#include "link/Ft12.h"

namespace z102::link {

using core::AllgVar;
using core::T_SeTe;

namespace {

constexpr int kRawMax = static_cast<int>(sizeof(T_SeTe{}.roh));
constexpr int kFrameBytes = static_cast<int>(sizeof(core::T_Telegramm{}.b));

// The value of a hexadecimal digit, -1 for any other character.
int HexDigitValue(char32_t c) {
    if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
    if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A') + 10;
    if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a') + 10;
    return -1;
}

// The raw bytes and count of t := count octets from `from`, at most the field's room.
void SetRawBytes(T_SeTe& t, const std::uint8_t* from, int count) {
    const int n = std::clamp(count, 0, kRawMax);
    std::copy(from, from + n, t.roh);
    t.rohanz = n;
}

}  // namespace

void ConvertToRaw(T_SeTe& t, int k) {
    const core::T_PComVar ch = core::EmSeTab(t.k.kanal);
    if (ch == nullptr) {
        t.rohanz = 0;
        return;
    }
    if (k == kRawKindFixed) {
        const int octets = std::clamp(core::ParAlg.lalg, 0, 2);
        const std::uint16_t la = ch->bp.la.a[0];
        t.roh[0] = 0;
        for (int i = 0; i < octets; ++i) t.roh[1 + i] = static_cast<std::uint8_t>(la >> (8 * i));
        t.rohanz = octets + 1;
        return;
    }
    // The frame as the engine would send it next, built on copies (TelegramPreview): converting for
    // display never toggles the live FCB memory nor steps t's values.
    const core::T_Telegramm te = TelegramPreview(*ch, t);
    const int lg = std::clamp<int>(te.lg, 0, kFrameBytes);
    switch (k) {
        case kRawKindAsdu: {
            const int from = std::clamp(AllgVar.TypI, 0, lg);
            SetRawBytes(t, te.b + from, lg - from - 2);
            break;
        }
        case kRawKindVariable:
            SetRawBytes(t, te.b + std::min(kVariableHeader, lg), lg - kVariableHeader - 2);
            break;
        case kRawKindFrame:
            SetRawBytes(t, te.b, lg);
            break;
        default:
            break;
    }
}

std::vector<std::string> RawLines(const T_SeTe& t) {
    std::vector<std::string> lines;
    const int n = std::clamp(t.rohanz, 0, kRawMax);
    std::string line;
    for (int i = 0; i < n; ++i) {
        line += core::HexByteStr(t.roh[i]);
        line += ' ';
        if ((i + 1) % kRawBytesPerLine == 0) {
            lines.push_back(std::move(line));
            line.clear();
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

std::vector<std::string> RawToMemo(T_SeTe& t, int pos, int shownPos) {
    const int k = core::TypAusIndex(pos + 1);
    if (shownPos != pos && t.k.el.typ < kRawKindAsdu && k >= kRawKindAsdu && k <= kRawKindFrame) ConvertToRaw(t, k);
    return RawLines(t);
}

void MemoToRaw(std::u32string_view memo, T_SeTe& t) {
    int count = 0;
    int pending = -1;  // a single hexadecimal digit waiting for its second one
    bool text = false;
    const bool textLine = t.k.el.typ == kRawKindText;
    const auto append = [&t, &count](int b) { t.roh[count++] = static_cast<std::uint8_t>(b & 0xFF); };
    for (const char32_t c : memo) {
        if (count >= kRawMax) {
            pending = -1;
            break;
        }
        if (textLine || (text && c != U'"')) {
            append(static_cast<int>(c));
            continue;
        }
        if (c == U'"') {
            // The quote ends a pending single digit like any other separator.
            if (pending >= 0) append(pending);
            pending = -1;
            text = !text;
            continue;
        }
        const int d = HexDigitValue(c);
        if (d >= 0) {
            if (pending < 0) {
                pending = d;
            } else {
                append(pending * 16 + d);
                pending = -1;
            }
            continue;
        }
        if (pending >= 0) append(pending);
        pending = -1;
    }
    if (pending >= 0 && count < kRawMax) append(pending);
    t.rohanz = count;
}

void MemoToRaw(std::string_view memoUtf8, T_SeTe& t) { MemoToRaw(core::Utf8ToU32(memoUtf8), t); }

}  // namespace z102::link
