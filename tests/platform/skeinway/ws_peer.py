"""Upgrade-server stand-in for the transport tests: a WebSocket server driven by text commands.

Prints "PORT <n>" once it listens. It greets every connection with "hello <request path>" and
answers these commands (a trailing zero byte of a command is ignored):
  INFO <anything>   "INFO len=<bytes> zeros=<trailing zero bytes> crc=<CRC-32> frames=<n>" of the
                    whole message, n being the frames it came in
  ECHO <text>       "<text>"
  BIG <n>           one text message of n bytes of the test pattern
  BINARY <text>     a binary message of the text's bytes, then the text message "after <text>"
  FLOOD <n> <size>  n text messages of size bytes, as fast as it can
  NUMBERED <n> <size>  n text messages of size bytes, each starting with its number (8 digits
                    and a space), as fast as the client takes them
  SENT              "SENT <n>": how many messages of NUMBERED floods (of any connection) were
                    handed to the socket so far
  PING <n>          n pings, each awaiting its pong: "PONGS <answered>"
  CLOSE             the close handshake, code 1000
Its keep-alive pings every 0.1 s (--ping-interval; 0 for none) close a connection whose pongs
stay away for ten seconds (long enough for a sanitizer build under load to answer behind a
large frame).
"""

import argparse
import asyncio
import logging
import sys
import zlib

import websockets
from websockets.legacy.server import WebSocketServerProtocol

PATTERN = b"abcdefghijklmnopqrstuvwxyz0123456789"


numbered_sent = 0


def pattern(n):
    whole, rest = divmod(n, len(PATTERN))
    return (PATTERN * whole + PATTERN[:rest]).decode()


class FrameCountingProtocol(WebSocketServerProtocol):
    """Counts the data frames of each message, to tell a whole frame from fragments."""

    frames = 0
    frames_of_last_message = 0

    async def read_data_frame(self, max_size):
        frame = await super().read_data_frame(max_size)
        if frame is not None:
            self.frames += 1
            if frame.fin:
                self.frames_of_last_message, self.frames = self.frames, 0
        return frame


async def answer(ws, message):
    global numbered_sent
    command, _, args = message.rstrip("\0").partition(" ")
    if command == "INFO":
        data = message.encode()
        zeros = len(data) - len(data.rstrip(b"\0"))
        await ws.send(f"INFO len={len(data)} zeros={zeros} crc={zlib.crc32(data)} "
                      f"frames={ws.frames_of_last_message}")
    elif command == "ECHO":
        await ws.send(args)
    elif command == "BIG":
        await ws.send(pattern(int(args)))
    elif command == "BINARY":
        await ws.send(args.encode())
        await ws.send("after " + args)
    elif command == "FLOOD":
        count, size = (int(v) for v in args.split())
        text = pattern(size)
        for _ in range(count):
            await ws.send(text)
    elif command == "NUMBERED":
        count, size = (int(v) for v in args.split())
        tail = pattern(max(size - 9, 0))
        for i in range(count):
            # Returns once the socket has taken it, or its buffer is below the write limit.
            await ws.send(f"{i:08d} {tail}")
            numbered_sent += 1
    elif command == "SENT":
        await ws.send(f"SENT {numbered_sent}")
    elif command == "PING":
        answered = 0
        for _ in range(int(args)):
            waiter = await ws.ping()
            await asyncio.wait_for(waiter, 5)
            answered += 1
        await ws.send(f"PONGS {answered}")
    elif command == "CLOSE":
        await ws.close(1000, "bye")


async def handler(ws):
    await ws.send("hello " + ws.path)
    async for message in ws:
        if isinstance(message, str):
            await answer(ws, message)


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--ping-interval", type=float, default=0.1)
    options = parser.parse_args()
    async with websockets.serve(handler, options.host, options.port,
                                ping_interval=options.ping_interval or None,
                                ping_timeout=10, max_size=16 * 1024 * 1024,
                                create_protocol=FrameCountingProtocol) as server:
        print("PORT", server.sockets[0].getsockname()[1], flush=True)
        await asyncio.Future()


if __name__ == "__main__":
    # The client's reachability probes open and drop bare TCP connections; that is no error here.
    logging.getLogger("websockets").setLevel(logging.CRITICAL)
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        sys.exit(0)
