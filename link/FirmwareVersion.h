#pragma once

#include <QString>

#include <optional>

// The text the version field takes from a WHO payload: the token after "F/W" without its first
// character. The payload is split at every single space; every "F/W" token is handled in turn,
// so the last usable one wins. An "F/W" that ends the text or is followed by an empty token
// yields nothing, and so does a text without "F/W".
std::optional<QString> firmwareVersionText(const QString &whoPayload);
