#pragma once
// Times and dates appended to a text buffer, with the same text as ZeitMsStr, ShortDateStr and
// TimeStr but without a formatting call per record: times are formatted from their integer fields
// and the system's formats are asked once per locale (and per date) rather than once per record.
// Every cache follows a change of the C locale (setlocale) at its next use.

#include <string>

#include "core/Records.h"

namespace z102::core {

// DecodeDateTime(t), decoded again only for another time than the last one asked for: the output
// of one record decodes its time once for its date line, its header and its fields. The reference
// stays valid until the next call on the same thread.
const SysTime& DecodeDateTimeKept(TDateTime t);
// ZeitMsStr(t) appended: "hh:mm:ss,zzz".
void AppendTimeMs(std::string& out, TDateTime t);
// ShortDateStr(year, month, day) appended.
void AppendShortDate(std::string& out, int year, int month, int day);
// TimeStr(t) appended; d is DecodeDateTime(t), which the caller has at hand.
void AppendTime(std::string& out, TDateTime t, const SysTime& d);

}  // namespace z102::core
