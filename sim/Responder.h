#pragma once

#include "Bytes.h"
#include "ControllerModel.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vq742sim {

struct Reply
{
    Bytes bytes;
    // Where the words or texts begin (in a write acknowledgement: its echoed numbers, in a
    // refusal: its code); faults that touch data start there.
    std::size_t dataOffset = 0;
};

// Answers one framed request as the controller would: applies writes to the model and
// builds the reply. Nothing comes back for frames that are not requests or that address
// another station. Refused requests get STX, station, command, ",NG,", a two-digit
// ErrorCode, ETX CR LF.
std::optional<Reply> answerRequest(ControllerModel &model, const std::vector<int> &stations,
                                   std::span<const std::uint8_t> frame);

// "VQ742 TEMP/HUMI CONTROLLER F/W V2.20"
std::string whoText(Firmware firmware);

} // namespace vq742sim
