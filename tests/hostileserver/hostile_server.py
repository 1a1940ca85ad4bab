#!/usr/bin/python3
"""Hostile upgrade server for end-to-end tests.

Agrees keys and takes device lists as an upgrade server does (with the reference server's
protocol modules), and misbehaves when told to: floods, stalls, drops the link in the middle
of a list, sends key answers nobody asked for, broken frames, or no WebSocket handshake at all.
Driven by JSON lines on standard input, one reply line on standard output for each (see
README.md)."""

import argparse
import asyncio
import json
import os
import secrets
import socket
import sys
import threading

import websockets

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "referenceserver"))
import keys  # noqa: E402
import messages  # noqa: E402
import wire  # noqa: E402

MAX_FRAME = 16 * 1024 * 1024
KEY_TIMEOUT = 300
AES_SUPPORTS = "AES128/ECB/NoPadding"
STATUS_OK = 0
STATUS_BAD_KEY_REQUEST = 1
# Bytes of frames written to the socket at once by a flood.
FLOOD_CHUNK = 64 * 1024
POLL_SECONDS = 0.02


class ControlError(Exception):
    pass


def server_frame(payload):
    """An unmasked final text frame, as a server writes it."""
    length = len(payload)
    if length < 126:
        header = bytes([0x81, length])
    elif length < 1 << 16:
        header = bytes([0x81, 126]) + length.to_bytes(2, "big")
    else:
        header = bytes([0x81, 127]) + length.to_bytes(8, "big")
    return header + payload


class Connection:
    def __init__(self, connection_id, websocket):
        self.id = connection_id
        self.ws = websocket
        self.frames = 0
        self.adds = 0
        self.group = None  # (prime, generator, client public key) of the last key request
        self.stalled = False
        self.dropped = False
        self.open = True

    def stall(self):
        """Reads nothing more, so that TCP pushes back on the client's sends."""
        transport = self.ws.transport
        transport.pause_reading()
        # The stream reader resumes a transport it paused itself; it must not undo this.
        transport.resume_reading = lambda: None
        self.stalled = True

    def drop(self):
        """Ends the TCP connection without a close frame (a reset, with unread data)."""
        self.ws.transport.abort()
        self.dropped = True


class HostileServer:
    def __init__(self, arguments):
        self.arguments = arguments
        self.connections = []
        self.answer_keys = True
        self.stall_after_adds = None
        self.drop_after_adds = None
        # SecuSID -> (kind, share key): "agreed" for answers to requests, "forged" for the
        # answers nobody asked for (share key None when no group was known).
        self.agreements = {}
        self.devices = []
        self.secrets = set()  # cipher texts of logins and data keys received
        self.counts = dict.fromkeys(
            ("frames", "keyRequests", "keyAnswers", "forgedKeyAnswers", "addRequests", "devices",
             "stalled", "dropped", "posts", "floodFrames", "floodsDone", "httpRequests"), 0)
        self.flood_task = None
        self.listener = None
        self.port = 0
        self.stopping = asyncio.Event()

    # Listening -------------------------------------------------------------------------

    def listening_socket(self):
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        if self.arguments.socket_buffer:
            # Inherited by the accepted sockets: this side holds little of what is in flight.
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, self.arguments.socket_buffer)
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, self.arguments.socket_buffer)
        sock.bind(("127.0.0.1", 0))
        sock.listen(64)
        sock.setblocking(False)
        return sock

    async def start(self):
        sock = self.listening_socket()
        if self.arguments.handshake == "websocket":
            self.listener = await websockets.serve(
                self.serve_connection, sock=sock, max_size=MAX_FRAME, ping_interval=None,
                compression=None, close_timeout=1)
        else:
            self.listener = await asyncio.start_server(self.serve_without_websocket, sock=sock)
        self.port = sock.getsockname()[1]

    async def shutdown(self):
        for connection in self.connections:
            if connection.open:
                connection.ws.transport.abort()
        self.listener.close()

    # Handshakes that are not WebSocket ones --------------------------------------------

    async def serve_without_websocket(self, reader, writer):
        try:
            await reader.readuntil(b"\r\n\r\n")
        except (asyncio.IncompleteReadError, asyncio.LimitOverrunError, ConnectionError):
            writer.close()
            return
        self.counts["httpRequests"] += 1
        if self.arguments.handshake == "http":
            writer.write(b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 3\r\n"
                         b"Connection: close\r\n\r\nok\n")
        else:  # "bad-accept": an upgrade answer whose accept key belongs to no request
            writer.write(b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                         b"Connection: Upgrade\r\n"
                         b"Sec-WebSocket-Accept: AAAAAAAAAAAAAAAAAAAAAAAAAAA=\r\n\r\n")
        try:
            await writer.drain()
            # Until the client gives up on it.
            await reader.read()
        except ConnectionError:
            pass
        writer.close()

    # WebSocket connections ---------------------------------------------------------------

    async def serve_connection(self, websocket, path=None):
        connection = Connection(len(self.connections) + 1, websocket)
        self.connections.append(connection)
        try:
            async for data in websocket:
                await self.on_frame(connection, data)
                if self.stall_after_adds is not None and connection.adds >= self.stall_after_adds \
                        and connection.adds > 0 and not connection.stalled:
                    connection.stall()
                    self.counts["stalled"] += 1
                    await websocket.wait_closed()
                if self.drop_after_adds is not None and connection.adds >= self.drop_after_adds \
                        and connection.adds > 0:
                    connection.drop()
                    self.counts["dropped"] += 1
                    break
        except websockets.ConnectionClosed:
            pass
        finally:
            connection.open = False

    async def on_frame(self, connection, data):
        connection.frames += 1
        self.counts["frames"] += 1
        request = wire.read_frame(data).request
        if request is None:
            return
        answer = None
        if request.command == "EXCHANGE_PUBLICKEY":
            answer = self.on_key_request(connection, request)
        elif request.command == "NOTIFY_DEVICE_ADD":
            connection.adds += 1
            self.on_add_devices(connection, request)
            answer = messages.status_answer(request.sequence, request.command, 0, STATUS_OK)
        else:
            answer = messages.status_answer(request.sequence, request.command, 0, STATUS_OK)
        if answer is not None:
            try:
                await connection.ws.send(answer)
            except websockets.ConnectionClosed:
                pass

    def on_key_request(self, connection, request):
        self.counts["keyRequests"] += 1
        if None in (request.prime, request.generator, request.client_public):
            return messages.status_answer(request.sequence, request.command, 0,
                                          STATUS_BAD_KEY_REQUEST)
        connection.group = (request.prime, request.generator, request.client_public)
        if not self.answer_keys:
            return None
        public_hex, secu_sid = self.new_agreement(connection, "agreed")
        self.counts["keyAnswers"] += 1
        return messages.key_answer(request.sequence, public_hex, secu_sid, KEY_TIMEOUT,
                                   request.key_request["AESSupports"])

    def new_agreement(self, connection, kind):
        """A key pair over the connection's group: (public key hex, SecuSID)."""
        secu_sid = keys.new_guid()
        if connection.group is None:
            # No group known yet: any number of the usual size will do.
            self.agreements[secu_sid] = (kind, None)
            return keys.number_to_hex(secrets.randbits(1023) | (1 << 1022)), secu_sid
        prime, generator, client_public = connection.group
        pair = keys.ServerKeyPair(prime, generator)
        self.agreements[secu_sid] = (kind, pair.share_key(client_public))
        return keys.number_to_hex(pair.public), secu_sid

    def decrypt(self, key, text):
        if key is None or not text:
            return None
        try:
            return keys.decrypt_base64_field(key, text).decode("utf-8", "replace")
        except ValueError:
            return None

    def on_add_devices(self, connection, request):
        self.counts["addRequests"] += 1
        kind, share_key = self.agreements.get(request.secu_id, (None, None))
        data_key = None
        if share_key is not None and request.data_random_key:
            try:
                data_key = keys.decrypt_base64_field(share_key, request.data_random_key)
            except ValueError:
                data_key = None
        if request.data_random_key:
            self.secrets.add(request.data_random_key)
        for device in request.entries:
            for name in ("UserName", "Pwd"):
                if device[name]:
                    self.secrets.add(device[name])
            self.devices.append({
                "connection": connection.id, "guid": device["Guid"],
                "secuID": request.secu_id, "agreement": kind,
                "user": self.decrypt(data_key, device["UserName"]),
                "password": self.decrypt(data_key, device["Pwd"])})
        self.counts["devices"] = len(self.devices)

    # Control -------------------------------------------------------------------------------

    def current_counts(self):
        counts = dict(self.counts)
        counts["connections"] = len(self.connections)
        counts["open"] = sum(1 for c in self.connections if c.open)
        return counts

    def pick_connection(self, command):
        wanted = command.get("connection")
        candidates = [c for c in self.connections if c.open and not c.stalled and not c.dropped
                      and (wanted is None or c.id == wanted)]
        if not candidates:
            raise ControlError("no open connection %s" % ("" if wanted is None else wanted))
        return candidates[-1]

    async def cmd_report(self, command):
        return {"counts": self.current_counts(), "devices": self.devices,
                "secrets": sorted(self.secrets),
                "agreements": [{"secuSID": sid, "kind": kind}
                               for sid, (kind, _) in self.agreements.items()]}

    async def cmd_wait(self, command):
        until = command.get("until", {})
        deadline = asyncio.get_running_loop().time() + float(command.get("timeout", 30))
        while True:
            counts = self.current_counts()
            unknown = sorted(set(until) - set(counts))
            if unknown:
                raise ControlError("unknown counts %s" % unknown)
            if all(counts[name] >= value for name, value in until.items()):
                return {"counts": counts}
            if asyncio.get_running_loop().time() >= deadline:
                raise ControlError("timeout")
            await asyncio.sleep(POLL_SECONDS)

    async def cmd_behave(self, command):
        self.answer_keys = bool(command.get("answerKeys", self.answer_keys))
        self.stall_after_adds = command.get("stallAfterAdds", self.stall_after_adds)
        self.drop_after_adds = command.get("dropAfterAdds", self.drop_after_adds)
        return {}

    async def cmd_send_key_answer(self, command):
        connection = self.pick_connection(command)
        public_hex, secu_sid = self.new_agreement(connection, "forged")
        self.counts["forgedKeyAnswers"] += 1
        await connection.ws.send(messages.key_answer(keys.new_guid(), public_hex, secu_sid,
                                                     KEY_TIMEOUT, AES_SUPPORTS))
        return {"secuSID": secu_sid}

    async def cmd_post_update_status(self, command):
        connection = self.pick_connection(command)
        try:
            sequence, text = messages.post("NOTIFY_DEVICE_UPDATE_STATUS", command.get("records", []))
        except ValueError as error:
            raise ControlError(str(error))
        await connection.ws.send(text)
        self.counts["posts"] += 1
        return {"sequence": sequence}

    async def cmd_send_text(self, command):
        await self.pick_connection(command).ws.send(str(command.get("text", "")))
        return {}

    async def cmd_send_raw(self, command):
        """Bytes written as they are: frames the client must refuse."""
        connection = self.pick_connection(command)
        connection.ws.transport.write(bytes.fromhex(command.get("hex", "")))
        return {}

    async def cmd_flood_start(self, command):
        if self.flood_task is not None and not self.flood_task.done():
            raise ControlError("a flood is running")
        connection = self.pick_connection(command)
        frame = server_frame(str(command.get("text", "x")).encode("utf-8"))
        count = int(command.get("count", 1 << 62))
        seconds = float(command.get("seconds", 10))
        self.flood_task = asyncio.ensure_future(self.flood(connection, frame, count, seconds))
        return {}

    async def flood(self, connection, frame, count, seconds):
        """As fast as the client takes them, waiting whenever the socket's buffer is full."""
        loop = asyncio.get_running_loop()
        deadline = loop.time() + seconds
        per_chunk = max(1, FLOOD_CHUNK // len(frame))
        chunk = frame * per_chunk
        sent = 0
        try:
            while sent < count and loop.time() < deadline:
                frames = min(per_chunk, count - sent)
                connection.ws.transport.write(chunk if frames == per_chunk else frame * frames)
                sent += frames
                self.counts["floodFrames"] += frames
                await connection.ws.drain()
        except (websockets.ConnectionClosed, ConnectionError):
            pass
        finally:
            self.counts["floodsDone"] += 1

    async def cmd_flood_stop(self, command):
        if self.flood_task is not None:
            self.flood_task.cancel()
        return {}

    async def cmd_quit(self, command):
        self.stopping.set()
        return {}

    async def control(self, command):
        if not isinstance(command, dict):
            return {"ok": False, "error": "a command is a JSON object"}
        name = command.get("cmd")
        handler = getattr(self, "cmd_%s" % name, None) if isinstance(name, str) else None
        reply = {"cmd": name}
        if handler is None:
            reply.update(ok=False, error="unknown command %r" % name)
            return reply
        try:
            reply.update(await handler(command))
            reply["ok"] = True
        except ControlError as error:
            reply.update(ok=False, error=str(error), counts=self.current_counts())
        except (websockets.ConnectionClosed, ConnectionError) as error:
            reply.update(ok=False, error="connection closed: %s" % error)
        return reply


def read_control_lines(server, loop):
    """One command per line; the end of standard input stops the server."""
    try:
        for line in sys.stdin:
            line = line.strip()
            if not line:
                continue
            try:
                command = json.loads(line)
            except ValueError as error:
                reply = {"ok": False, "error": "not JSON: %s" % error}
            else:
                reply = asyncio.run_coroutine_threadsafe(server.control(command), loop).result()
            sys.stdout.write(json.dumps(reply) + "\n")
            sys.stdout.flush()
            if server.stopping.is_set():
                return
    finally:
        try:
            loop.call_soon_threadsafe(server.stopping.set)
        except RuntimeError:
            pass


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description="Hostile upgrade server for tests.")
    parser.add_argument("--handshake", choices=("websocket", "http", "bad-accept"),
                        default="websocket",
                        help="websocket (default); http: a plain HTTP answer; bad-accept: an "
                             "upgrade answer with a wrong accept key")
    parser.add_argument("--socket-buffer", type=int, default=0,
                        help="receive and send buffer of each connection's socket, in bytes "
                             "(0: the system's)")
    return parser.parse_args(argv)


async def run(arguments):
    server = HostileServer(arguments)
    try:
        await server.start()
    except OSError as error:
        print(json.dumps({"event": "error", "error": str(error)}), flush=True)
        return 1
    print(json.dumps({"event": "listening", "port": server.port}), flush=True)
    threading.Thread(target=read_control_lines, args=(server, asyncio.get_running_loop()),
                     daemon=True).start()
    await server.stopping.wait()
    await server.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(asyncio.run(run(parse_arguments(sys.argv[1:]))))
