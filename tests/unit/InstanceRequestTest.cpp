/*
 * Tests readInstanceRequest, which sorts the bytes received so far from another instance into
 * incomplete, a reopen request, or refused.
 */
#include "platform/InstanceRequest.h"

#include <QByteArray>

#include <gtest/gtest.h>

using namespace markora::platform;

// Only an exact lowercase "reopen" ended by a lone newline is accepted, and any bytes after it are
// ignored. Up to 63 bytes with no newline stays incomplete. At 64 bytes, a carriage return, a NUL,
// another word or an overlong first line is refused.
TEST(InstanceRequest, OnlyAWholeReopenLineIsAnswered) {
    const struct {
        QByteArray received;
        InstanceRequest expected;
    } cases[] = {
        {"", InstanceRequest::incomplete},
        {"reo", InstanceRequest::incomplete},
        {"reopen", InstanceRequest::incomplete},
        {"reopen\n", InstanceRequest::reopen},
        {"reopen\nmore after the line", InstanceRequest::reopen},
        {"reopen\r\n", InstanceRequest::refused},
        {"REOPEN\n", InstanceRequest::refused},
        {" reopen\n", InstanceRequest::refused},
        {"\n", InstanceRequest::refused},
        {"quit\n", InstanceRequest::refused},
        {QByteArray("reopen\0\n", 8), InstanceRequest::refused},
        {QByteArray("\0\xff\xfe\x80\n", 5), InstanceRequest::refused},
        {QByteArray(63, 'x'), InstanceRequest::incomplete},
        {QByteArray(64, 'x'), InstanceRequest::refused},
        {QByteArray(10000, 'x') + "\n", InstanceRequest::refused},
        {QByteArray(70, 'x') + "\nreopen\n", InstanceRequest::refused},
    };
    // Failures print the first 40 bytes as hex because several inputs hold unprintable bytes.
    for (const auto& c : cases)
        EXPECT_EQ(readInstanceRequest(c.received), c.expected)
            << c.received.left(40).toHex().toStdString();
}
