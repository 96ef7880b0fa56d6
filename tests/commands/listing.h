// The layout of DIR's listing, column by column, for building expected transcripts: the
// volume and directory header, long and wide entries, and the summary.
#pragma once

#include <cstdint>
#include <string>

namespace zebsh::testing {

inline std::string padRight(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

inline std::string padLeft(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// "\r\nDisk %c: " goes through the formatter, which turns the line feed into CR LF and keeps
// the CR before it; the label (a blank without one) and CR LF follow.
inline std::string volumeLine(char drive, const std::string& label) {
  return std::string("\r\r\nDisk ") + drive + ": " + (label.empty() ? " " : label) + "\r\n";
}

inline std::string dirHeader(char drive, const std::string& label, const std::string& directory = {}) {
  return volumeLine(drive, label) + "Katalog for " + drive + ":\\" + directory + "\r\r\n";
}

// Columns 13-21 of a long entry.
inline std::string sizeColumn(uint32_t size) { return padLeft(std::to_string(size), 9); }
inline const std::string dirColumn = " <DIR>   ";

// Columns 22-39: two blanks, the date, two blanks, the time with its marker.
inline std::string stampColumns(const std::string& date, const std::string& time) {
  return "  " + date + "  " + time;
}

inline std::string longEntry(const std::string& name, const std::string& extension, const std::string& size,
                             const std::string& stamp) {
  return "\r\n" + padRight(name, 9) + padRight(extension, 3) + size + stamp;
}

// One 15-column wide entry; the first of each line starts the line.
inline std::string wideEntry(char driveOrBlank, bool directory, const std::string& name,
                             const std::string& extension) {
  std::string entry = driveOrBlank != ' ' ? "\r\n" : "";
  return entry + driveOrBlank + ":" + (directory ? "\\" : " ") + padRight(name, 9) + padRight(extension, 3);
}

inline std::string summary(unsigned shown, uint32_t freeBytes) {
  return "\r\n" + padLeft(std::to_string(shown), 9) + " Fil(er)" + padLeft(std::to_string(freeBytes), 10) +
         " bytes fri\r\n";
}

}  // namespace zebsh::testing
