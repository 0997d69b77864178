#pragma once
// The output state of one stream of telegram text (online view, log view, log output).

#include <cstdint>
#include <string>

#include "core/Records.h"

namespace z102::interpret {

using core::T_FarbIndex;
using core::T_PComVar;
using core::T_Telegramm;
using core::TDateTime;

struct T_TeleAusgabe {
    int obji = -1;              // entry of the current object in the object-name table, -1 none
    std::int64_t oatxt = -1;    // object-name key of the current object; -1 forces a new look-up
    T_PComVar pcv = nullptr;    // channel record of the record's channel code
    int pb = 0;                 // output cursor: index into te.b (never a raw pointer)
    int oa = 0;                 // address octet of the current information object
    int znr = 0;                // number of the line last produced
    int objnr = 0;              // current information object, 1-based
    int objanz = 0;             // number of information objects (VSQ and $7F)
    int objzl = 0;              // object lines produced so far
    int obja = 0;               // first object to show (0 and 1: the first)
    int lgztlk = 0;             // indentation of the compact format's continuation lines
    int tjs = 0;                // counted up by the caller per record prepared
    int anztxt = 0;             // text lines collected for the current record
    TDateTime dtalt = 0;        // time of the record output last (global instance only)
    int ekalt = 0;              // channel code of the record output last (global instance only)
    T_Telegramm te{};           // private copy of the record
    std::string ExpStr;         // repeated fields of the export format's further lines
    std::string TxtStr;         // collected text of the current record
    T_FarbIndex tcl{};          // colour pair of the record's lines
};

// The log view's output state; its dtalt/ekalt serve the time difference of every stream.
extern T_TeleAusgabe TeleAusgabe;

}  // namespace z102::interpret
