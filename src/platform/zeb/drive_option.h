// How a ZEB drive is given on the command line: the image, its geometry, read-only, and failing
// sectors for testing the device-error dialogue.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/zeb/geometry.h"

namespace zebsh::platform {

// A failing sector: requests that touch it answer with the PC BIOS status instead of moving data,
// for the given number of attempts (then the sector works), or for ever.
struct SectorFault {
  uint16_t track = 0;     // absolute track, reserved tracks included
  uint16_t sector = 0;    // logical sector within the track (0-based)
  uint8_t status = 0x10;  // PC BIOS disk status to give (AH), e.g. 10h data error
  bool onWrite = false;   // fault on writes (else on reads)
  int attempts = -1;      // how many attempts fail; -1 for ever
  bool bothWays = false;  // fault on reads and writes alike, whatever onWrite says
};

struct ZebDriveOptions {
  std::string imagePath;
  ZebGeometry geometry;  // 8in-sssd unless a format or geometry options say otherwise
  bool readOnly = false;
  std::vector<SectorFault> faults;
  // What the option said of the geometry: without a format or a geometry setting the format is
  // recognised from the image (see image_check.h); offset= alone keeps that search.
  bool geometryGiven = false;
  bool offsetGiven = false;
  bool force = false;  // take an image larger than its geometry all the same
};

// Parses "X=IMAGE[,format=NAME][,ro][,force][,sector=N][,spt=N][,tracks=N][,reserved=N][,block=N]
// [,entries=N][,skew=N][,offset=N][,fault=TRACK:SECTOR:STATUS[:r|w|rw][:ATTEMPTS]]...".
// A format is taken first wherever it stands; the geometry options then change it (and the
// geometry is named "custom"). Only the text is parsed: the image is not looked at. In a fault, TRACK is
// absolute (reserved tracks included), SECTOR the logical sector within it counted from 0, STATUS the PC BIOS
// status in hexadecimal (80 not ready, 40 seek error, 10 data error, 04 sector not found, 03 write-protected,
// ...), then r (default), w or rw for the direction, and the number of failing attempts (default: for ever).
// Sets letter (upper case) and options; returns an empty string, or the message for bad input.
std::string parseZebDriveOption(const std::string& text, char& letter, ZebDriveOptions& options);

// Parses the geometry of --mkimage: "NAME[,GEOMETRY SETTING]..." or "format=NAME,..." with the
// settings of --zeb that shape a medium (sector, spt, tracks, reserved, block, entries, skew,
// offset). Returns an empty string, or the message for bad input.
std::string parseImageFormat(const std::string& text, ZebGeometry& geometry);

// The text of --formats: every named format with its figures, then how to give one's own
// geometry and faults.
std::string formatListText();

}  // namespace zebsh::platform
