// The dialogue after a device error on a ZEB drive: the message, then Abort/Retry/Ignore/Fail
// limited to the answers the caller allows. It always talks to the console.
#pragma once

#include <cstdint>

namespace zebsh {

enum DeviceAnswer : uint8_t { answerIgnore = 0, answerRetry = 1, answerAbort = 2, answerFail = 3 };

constexpr uint8_t allowFail = 0x08;
constexpr uint8_t allowRetry = 0x10;
constexpr uint8_t allowIgnore = 0x20;

constexpr uint8_t directionRead = 0;
constexpr uint8_t directionWrite = 1;
constexpr uint8_t noServer = 0xFF;

// error is an ErrorCode (negative); direction bit 0 set for writing; server FFh for none.
// During clean-up (see cleaningUp) nothing is asked and the answer is Fail, allowed or not: the
// caller gives up the transfer without leaving by Abort.
DeviceAnswer reportDeviceError(int16_t error, uint8_t allowed, uint8_t drive, uint8_t direction,
                               uint8_t server);
DeviceAnswer askDeviceAction(uint8_t allowed);
// How many device errors have been reported so far (answered Fail by the caller's rules or not):
// a walk that saw none read every block as the medium holds it.
uint32_t deviceErrorsReported();

}  // namespace zebsh
