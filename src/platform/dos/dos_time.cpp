// DOS time and date words against host file times. Both sides are the host's local time, so a
// file written at a DOS time shows that time again.
#include <time.h>

#include <cstring>
#include <optional>
#include <string>

#include "platform/platform_impl.h"

namespace zebsh::platform {

host::FileStamp stampOfHostTime(int64_t seconds) {
  const auto value = static_cast<time_t>(seconds);
  tm local{};
  if (localtime_r(&value, &local) == nullptr) return {0, 0x21};
  int year = local.tm_year + 1900;
  // DOS dates run from 1980 to 2107: earlier and later host times are pinned to the ends.
  if (year < 1980) return {0, 0x21};
  if (year > 2107)
    return {static_cast<uint16_t>((23 << 11) | (59 << 5) | 29),
            static_cast<uint16_t>((127 << 9) | (12 << 5) | 31)};
  host::FileStamp stamp;
  stamp.time =
      static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (std::min(local.tm_sec, 59) / 2));
  stamp.date = static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  return stamp;
}

namespace {

long offsetAt(time_t moment) {
  tm local{};
  return localtime_r(&moment, &local) != nullptr ? local.tm_gmtoff : 0;
}

}  // namespace

// mktime looks at the zone file again at every call; localtime_r reads it once. A local time has
// one moment unless a change of the zone's offset lies near it: then a moment is taken only when
// just one of the offsets around it fits, and mktime settles the rest (a time skipped or repeated).
tm localFieldsOfStamp(const host::FileStamp& stamp) {
  tm local{};
  local.tm_year = ((stamp.date >> 9) & 0x7F) + 80;
  local.tm_mon = ((stamp.date >> 5) & 0x0F) - 1;
  local.tm_mday = stamp.date & 0x1F;
  local.tm_hour = (stamp.time >> 11) & 0x1F;
  local.tm_min = (stamp.time >> 5) & 0x3F;
  local.tm_sec = (stamp.time & 0x1F) * 2;
  local.tm_isdst = -1;  // the zone settles it
  return local;
}

namespace {

// The stamp last turned into a moment without mktime, that moment and the zone it was found in:
// the files of one copy mostly share their stamps, and the zone changes only when tzset reads
// another, which sets what the zone is known by here.
struct KeptMoment {
  bool kept = false;
  host::FileStamp stamp;
  time_t moment = 0;
  long zoneOffset = 0;
  int zoneHasDaylight = 0;
  std::string zoneNames;
};

// The zone's names as tzset left them, compared where they lie: no string is made per call.
bool sameZoneNames(const std::string& kept) {
  const std::size_t standard = std::strlen(tzname[0]);
  return kept.size() == standard + 1 + std::strlen(tzname[1]) && kept.compare(0, standard, tzname[0]) == 0 &&
         kept[standard] == '/' && kept.compare(standard + 1, std::string::npos, tzname[1]) == 0;
}

std::string zoneNames() { return std::string(tzname[0]) + "/" + tzname[1]; }

KeptMoment& keptMoment() {
  static KeptMoment kept;
  return kept;
}

bool keptFor(const KeptMoment& kept, const host::FileStamp& stamp) {
  return kept.kept && kept.stamp.time == stamp.time && kept.stamp.date == stamp.date &&
         kept.zoneOffset == timezone && kept.zoneHasDaylight == daylight && sameZoneNames(kept.zoneNames);
}

}  // namespace

int64_t hostTimeOfStamp(const host::FileStamp& stamp) {
  KeptMoment& kept = keptMoment();
  if (keptFor(kept, stamp)) return kept.moment;
  tm local = localFieldsOfStamp(stamp);
  tm fields = local;
  // The local time's fields counted as if they were UTC, out-of-range ones carried as mktime does.
  const time_t wall = timegm(&fields);
  constexpr time_t day = 24 * 60 * 60;
  std::optional<time_t> found;
  for (const long offset : {offsetAt(wall - day), offsetAt(wall), offsetAt(wall + day)}) {
    const time_t moment = wall - offset;
    if (offsetAt(moment) != offset || found == moment) continue;
    if (found) return mktime(&local);
    found = moment;
  }
  if (!found) return mktime(&local);
  kept = {true, stamp, *found, timezone, daylight, zoneNames()};
  return *found;
}

host::FileStamp Platform::Impl::stampNow() {
  const LocalTime t = clock->now();
  host::FileStamp stamp;
  stamp.time = static_cast<uint16_t>((t.hour << 11) | (t.minute << 5) | (t.second / 2));
  stamp.date = static_cast<uint16_t>(((t.year - 1980) << 9) | (t.month << 5) | t.day);
  return stamp;
}

}  // namespace zebsh::platform
