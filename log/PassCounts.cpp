// How many records of each block pass the display filter, counted once per block version.
#include "log/PassCounts.h"

#include <cstring>

#include "interpret/Filter.h"

namespace z102::log {

namespace {

template <typename T>
void Append(std::vector<std::uint8_t>& key, const T& v) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    key.insert(key.end(), p, p + sizeof v);
}

// Everything besides the record that FltPass on the display filter reads.
std::vector<std::uint8_t> FilterKey() {
    const core::T_ParAlg& pa = core::ParAlg;
    const core::T_FltDef& flt = pa.fltAnz;
    std::vector<std::uint8_t> key;
    key.reserve(sizeof flt + 128);
    Append(key, flt);
    Append(key, pa.lalg);
    Append(key, pa.sign);
    Append(key, pa.calg);
    Append(key, pa.oalg);
    Append(key, pa.castr);
    Append(key, pa.oastr);
    Append(key, core::Setup.showLinkLayer);
    Append(key, core::AllgVar.OaI);
    Append(key, core::AllgVar.TypI);
    Append(key, core::AllgVar.CaI);
    // The number condition counts from the log's first record, which moves as the ring wraps.
    const std::int32_t first = flt.ein != 0 && flt.z[0].mode != 0 ? interpret::FltFirstNr() : 0;
    Append(key, first);
    return key;
}

int CountBlock(const LogBlock& b) {
    int c = 0;
    for (int k = 0; k < b.Count(); ++k)
        if (LogRecPass(b, k)) ++c;
    return c;
}

}  // namespace

bool LogRecPass(const LogBlock& b, int k) {
    // The record tested last: its bytes from used on are zero (UI thread only).
    struct Scratch {
        core::T_Telegramm te;
        std::uint16_t used = sizeof(core::T_Telegramm);
    };
    static Scratch s;
    const std::uint8_t* rec = b.raw.rec + b.Offset(k);
    std::uint16_t lga;
    std::memcpy(&lga, rec + kRecOfsLga, sizeof lga);  // 32..302: the walk keeps no other record
    auto* bytes = reinterpret_cast<std::uint8_t*>(&s.te);
    std::memcpy(bytes, rec, lga);
    if (s.used > lga) std::memset(bytes + lga, 0, s.used - lga);
    s.used = lga;
    return interpret::FltPass(core::ParAlg.fltAnz, s.te);
}

PassCounts& DisplayPassCounts() {
    static PassCounts counts(LogVar);
    return counts;
}

void PassCounts::Check() {
    std::vector<std::uint8_t> key = FilterKey();
    if (key != key_) {
        key_ = std::move(key);
        ++filterGeneration_;
    }
}

int PassCounts::Count(LogReader& reader, std::int32_t n, LogStatus& status) {
    const int known = Known(n);
    if (known >= 0) return known;
    if (n < 0 || n >= log_.st.blanz) return 0;
    const auto b = reader.Block(n, status);
    const int c = CountBlock(*b);
    if (countedLog_ != log_.generation || countedFilter_ != filterGeneration_) {
        countedLog_ = log_.generation;
        countedFilter_ = filterGeneration_;
        counted_ = 0;
    }
    ++counted_;
    if (n == log_.st.blakt) {
        liveBlock_ = n;
        liveLogGeneration_ = log_.generation;
        liveVersion_ = log_.blVersion;
        liveFilterGeneration_ = filterGeneration_;
        liveCount_ = c;
        return c;
    }
    const auto i = static_cast<std::size_t>(n);
    if (i >= log_.index.size()) return c;
    if (entries_.size() != log_.index.size()) entries_.assign(log_.index.size(), Entry{});
    // Taken after the read: the reader may have brought the block's index entry up to date.
    entries_[i] = Entry{log_.generation, log_.index[i].version, filterGeneration_, c};
    return c;
}

}  // namespace z102::log
