"""A WebSocket server that gets one thing wrong, for the tests of how a failure is reported.

Prints "PORT <n>" once it listens. Every connection that sends an upgrade request gets the
answer that --mode names:
  http-200     a plain HTTP answer instead of the upgrade
  bad-accept   the upgrade with a Sec-WebSocket-Accept of another key
  bad-utf8     the upgrade, then a text frame whose payload is not UTF-8
  too-big      the upgrade, then the header of a text frame of 64 MiB and one byte
  cut-frame    the upgrade, then the first 10 bytes of a 100-byte text frame, then the end of
               the stream
Then it waits for the client to go. A connection that sends nothing (a reachability probe)
is simply closed.
"""

import argparse
import asyncio
import base64
import hashlib
import struct

WEBSOCKET_GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"

# What follows the upgrade answer, per mode.
AFTER_UPGRADE = {
    "bad-accept": b"",
    "bad-utf8": b"\x81\x04ab\xff\xfe",
    "too-big": b"\x81\x7f" + struct.pack("!Q", 64 * 1024 * 1024 + 1) + b"x" * 1024,
    "cut-frame": b"\x81\x64" + b"x" * 10,
}


def accept_of(key):
    return base64.b64encode(hashlib.sha1(key + WEBSOCKET_GUID).digest())


async def handle(reader, writer, mode):
    try:
        request = await reader.readuntil(b"\r\n\r\n")
    except (asyncio.IncompleteReadError, asyncio.LimitOverrunError, ConnectionError):
        writer.close()
        return
    key = b""
    for line in request.split(b"\r\n"):
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"sec-websocket-key":
            key = value.strip()
    if mode == "http-200":
        writer.write(b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok")
    else:
        accept = accept_of(b"not the client's key" if mode == "bad-accept" else key)
        writer.write(b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     b"Sec-WebSocket-Accept: " + accept + b"\r\n\r\n" + AFTER_UPGRADE[mode])
    try:
        await writer.drain()
        if mode != "cut-frame":
            await reader.read()
    except ConnectionError:
        pass
    writer.close()


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--mode", required=True, choices=["http-200"] + sorted(AFTER_UPGRADE))
    options = parser.parse_args()
    server = await asyncio.start_server(lambda r, w: handle(r, w, options.mode), options.host, options.port)
    print("PORT", server.sockets[0].getsockname()[1], flush=True)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        pass
