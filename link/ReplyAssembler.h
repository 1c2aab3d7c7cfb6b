#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// Puts a reply together from the chunks the port delivers one notification at a time.
//
// Plain: a chunk that begins with STX starts a new frame, any other is appended; the frame ends
// at its first LF, and once it has ended, nothing but a new STX chunk completes a frame again,
// and nothing else is kept.
// Counted: only a chunk that begins with STX while nothing has been counted since the request
// starts a new frame, so STX bytes inside data never restart it; every chunk adds its length to
// the count.
// Counted, the frame is complete when a chunk ends in LF and, where an exact total is demanded,
// the count equals it. The frame survives between requests until a new one starts.
class ReplyAssembler
{
public:
    enum class Variant { Plain, Counted };

    // Sets the rules for the next reply and, for the counted variant, zeroes the count.
    void expect(Variant variant, std::optional<qint32> exactTotal = std::nullopt);
    // Stores a chunk; true when the frame is complete with it.
    bool take(QByteArrayView chunk);

    // Forgets the frame held and what was counted, as if nothing had come since expect().
    void drop();

    Variant variant() const { return m_variant; }
    const QByteArray &frame() const { return m_frame; }
    qint32 count() const { return m_count; }
    // Whether a chunk has started a frame since the last expect(): a frame left from an
    // earlier request is no reply to the latest one.
    bool startedSinceExpect() const { return m_started; }

private:
    Variant m_variant = Variant::Plain;
    std::optional<qint32> m_exactTotal;
    QByteArray m_frame;
    qint32 m_count = 0;
    bool m_started = false;
    // Plain: the frame held has ended at its LF.
    bool m_plainComplete = false;
};
