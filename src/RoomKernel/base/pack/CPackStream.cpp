/*
 * Moves texts and byte blocks between a record and a buffer through one cursor, whose direction is
 * fixed at construction. Each step checks the room left before it copies, then moves m_position
 * on.
 */
#include "RoomKernel/base/pack/CPackStream.h"

// A null buffer or negative length becomes length 0, so later steps find no room rather than touch
// the pointer.
CPackStream::CPackStream(char* buffer, int length, int writing)
    : m_buffer(buffer), m_length(buffer && length > 0 ? length : 0), m_writing(writing ? 1 : 0) {}

// The reading cursor never writes into its buffer.
CPackStream::CPackStream(const char* buffer, int length)
    : CPackStream(const_cast<char*>(buffer), length, 0) {}

int CPackStream::TextField(char* text, int capacity) {
    if (static_cast<int64_t>(m_position) + 2 > m_length) return -1;
    if (m_writing) {
        // The array holds at most capacity bytes: never look past it.
        const int64_t n =
            (text && capacity > 0) ? static_cast<int64_t>(strnlen(text, capacity)) : 0;
        // For a real array, n equal to capacity means no terminator was found, so the text is
        // refused with nothing written.
        if (n >= capacity || n > 0xFFFF || static_cast<int64_t>(m_position) + 2 + n > m_length)
            return -1;
        const uint16_t count = static_cast<uint16_t>(n);
        platform::StoreLe16(reinterpret_cast<uint8_t*>(m_buffer + m_position), count);
        if (n > 0) std::memcpy(m_buffer + m_position + 2, text, static_cast<size_t>(n));
        m_position += 2 + static_cast<int>(n);
        return 1;
    }
    const uint16_t count =
        platform::LoadLe16(reinterpret_cast<const uint8_t*>(m_buffer + m_position));
    m_position += 2;
    const int64_t n = count;
    // A char[32] takes 31 bytes at most, as the terminator needs the last one; a count of 32 sets
    // the flag.
    if (text && n >= capacity) m_textOverCap = true;
    if (!text || n >= capacity || static_cast<int64_t>(m_position) + n > m_length) return -1;
    std::memcpy(text, m_buffer + m_position, static_cast<size_t>(n));
    text[n] = '\0';
    m_position += static_cast<int>(n);
    return 1;
}

int CPackStream::BytesField(void* data, int64_t n, int64_t capacity) {
    // Subtracting from m_length avoids the overflow that adding a huge n to m_position could
    // cause.
    if (n < 0 || n > capacity || n > static_cast<int64_t>(m_length) - m_position) return -1;
    if (n == 0) return 1;
    if (!data) return -1;
    if (m_writing)
        std::memcpy(m_buffer + m_position, data, static_cast<size_t>(n));
    else
        std::memcpy(data, m_buffer + m_position, static_cast<size_t>(n));
    m_position += static_cast<int>(n);
    return 1;
}

// The caller has to ensure that data really holds n bytes, as only the buffer's end is checked.
int CPackStream::RawField(void* data, int64_t n) {
    if (n < 0 || n > static_cast<int64_t>(m_length) - m_position) return -1;
    if (n == 0) return 1;
    if (!data) return -1;
    if (m_writing)
        std::memcpy(m_buffer + m_position, data, static_cast<size_t>(n));
    else
        std::memcpy(data, m_buffer + m_position, static_cast<size_t>(n));
    m_position += static_cast<int>(n);
    return 1;
}
