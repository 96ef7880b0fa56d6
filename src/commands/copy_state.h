// The state of one COPY command and its working buffers. A fresh CopyState is made for every
// COPY, so every field starts cleared.
#pragma once

#include <cstdint>

#include "commands/text_files.h"
#include "console/parsing.h"
#include "fs/file_access.h"

namespace zebsh {

// Bits of copySwitches, in the order of the letters "vszc".
constexpr uint16_t copyVerify = 0x01;
constexpr uint16_t copyHiddenAndSystem = 0x02;
constexpr uint16_t copyClearBit7 = 0x04;
constexpr uint16_t copyConfirm = 0x08;

// Bits of destinationSwitches and of a name's own switches, in the order of "ab".
constexpr uint16_t switchText = 0x01;
constexpr uint16_t switchBinary = 0x02;

// Sizes of the working buffers. A path holds a name of pathTokenMax characters with "\*.*"
// added, or its directory part with a found name and the password suffix.
constexpr uint16_t copyPathSize = 88;
constexpr uint16_t copyPatternSize = wildcardPatternMax + 1;
constexpr uint16_t passwordSuffixSize = 10;

struct CopyState {
  uint16_t copySwitches = 0;
  uint16_t searchAttributes = 0;
  bool asciiMode = false;
  bool binaryRequested = false;
  uint16_t destinationSwitches = 0;
  bool concatenating = false;
  bool touchOnly = false;
  bool listNames = false;
  bool keepStamp = false;
  int16_t copyFailed = 0;  // -1 the destination could not be created, 1 the disk became full
  uint16_t copiedCount = 0;

  uint8_t* transferBuffer = nullptr;
  uint16_t transferSize = 0;
  uint16_t bufferCount = 0;
  bool bufferFull = false;

  FileHandle sourceHandle = 0;
  bool sourceOpen = false;
  bool sourceIsDevice = false;
  uint16_t sourceTime = 0;
  uint16_t sourceDate = 0;
  uint16_t sourceAttributes = 0;

  FileHandle destinationHandle = 0;
  bool destinationOpen = false;
  // The destination is an existing file opened to have the other sources added at its end: a
  // failure cuts it back to its own data (and its end mark), never deletes it.
  bool destinationAppended = false;
  int32_t appendStart = 0;
  bool endMarkReplaced = false;
  const char* destinationName = nullptr;  // the path the open destination was opened by

  int16_t deviceIndex = -1;
};

// The command's name buffers. They live on the shell's modelled stack for the command's run.
struct CopyNames {
  char sourcePath[copyPathSize];
  char destinationPath[copyPathSize];
  char secondSourcePath[copyPathSize];
  char destinationPattern[copyPatternSize];
  char passwordSuffix[passwordSuffixSize];
  SearchRecord record;
};

}  // namespace zebsh
