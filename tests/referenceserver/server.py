#!/usr/bin/python3
"""Reference upgrade server: the server side of the protocol, for end-to-end tests.

Listens on a loopback port, checks every frame a client sends against the wire rules,
answers like an upgrade server and records what it received. Driven by JSON lines on
standard input (see README.md)."""

import argparse
import asyncio
import ipaddress
import json
import logging
import signal
import sys
import threading

import websockets

import keys
import messages
import records
import wire

STATUS_OK = 0
STATUS_REFUSED = 10004
STATUS_BAD_KEY_REQUEST = 1
KEY_TIMEOUT = 300
MAX_FRAME = 16 * 1024 * 1024
WAIT_FOR_CLOSE = 15
# Close codes by which the client's side shows that it broke the WebSocket rules.
BROKEN_CLOSE_CODES = {1002: "protocol error", 1007: "invalid frame data", 1009: "frame too big"}

# The automatic mode (--auto) of the main job: a while after a device list, every third device
# of it (the first, fourth, ...) needs an update; an order runs in a few steps to 100%.
AUTO_NEED_UPDATE_DELAY = 0.5
AUTO_SHARE = 3
AUTO_STEP_DELAY = 0.4
AUTO_STEPS = (25, 50, 75, 100)
AUTO_PACKAGES = (("sample-fw-a.pkg", "2.4.1"), ("sample-fw-b.pkg", "3.0.2"))
AUTO_FIRMWARE_NOW = "1.9.0"
STATE_UPDATING = 1
STATE_FINISHED = 2


class ControlError(Exception):
    """A command that cannot be carried out; `details` go into the reply."""

    def __init__(self, text, details=None):
        super().__init__(text)
        self.details = details or {}


class Connection:
    def __init__(self, connection_id, websocket):
        self.id = connection_id
        self.ws = websocket
        host, port = websocket.remote_address[:2]
        self.peer = ("[%s]:%d" if ":" in host else "%s:%d") % (host, port)
        self.path = websocket.path
        self.frames = 0
        self.agreement = None  # (SecuSID, share key) agreed on this connection
        self.refused = False
        self.closed_by = None
        self.close_code = None
        self.close_reason = ""
        self.ended = asyncio.Event()

    def is_open(self):
        return not self.ended.is_set()

    def report(self):
        return {"id": self.id, "peer": self.peer, "path": self.path, "open": self.is_open(),
                "frames": self.frames, "closedBy": self.closed_by,
                "closeCode": self.close_code, "closeReason": self.close_reason}


class ReferenceServer:
    def __init__(self, host, port, ping_interval, log, auto=False):
        self.host = host
        self.port = port
        self.ping_interval = ping_interval
        self.log_events = log
        self.auto = auto
        self.auto_tasks = set()
        self.records = records.Records()
        self.connections = {}
        self.sequences = set()
        self.agreements = {}  # SecuSID -> share key, of every connection
        self.refusals_pending = 0
        self.listener = None
        self.old_listeners = []
        self.stopping = asyncio.Event()

    def log(self, text):
        if self.log_events:
            print("referenceserver: " + text, file=sys.stderr, flush=True)

    # Listening ---------------------------------------------------------------------

    async def start_listening(self):
        if self.listener is not None:
            raise ControlError("already listening")
        try:
            self.listener = await websockets.serve(
                self.serve_connection, self.host, self.port, max_size=MAX_FRAME,
                ping_interval=self.ping_interval, ping_timeout=30, compression=None)
        except OSError as error:
            raise ControlError("cannot listen on %s:%d: %s" % (self.host, self.port, error))
        self.port = self.listener.sockets[0].getsockname()[1]
        self.log("listening on %s:%d" % (self.host, self.port))

    def stop_listening(self):
        """Stops accepting; open connections go on."""
        if self.listener is None:
            raise ControlError("not listening")
        self.listener.server.close()
        self.old_listeners.append(self.listener)
        self.listener = None
        self.log("stopped listening")

    async def shutdown(self):
        for task in self.auto_tasks:
            task.cancel()
        await asyncio.gather(*self.auto_tasks, return_exceptions=True)
        for connection in self.records.connections:
            if connection.is_open() and connection.closed_by is None:
                connection.closed_by = "server"
        listeners = self.old_listeners + ([self.listener] if self.listener else [])
        for listener in listeners:
            listener.close()
        for listener in listeners:
            await listener.wait_closed()

    # Connections and frames --------------------------------------------------------

    async def serve_connection(self, websocket, path=None):
        connection = Connection(len(self.records.connections) + 1, websocket)
        self.connections[connection.id] = connection
        self.records.connections.append(connection)
        self.log("connection %d from %s" % (connection.id, connection.peer))
        await self.records.changed()
        try:
            async for data in websocket:
                await self.on_frame(connection, data)
        except websockets.ConnectionClosed:
            pass
        finally:
            connection.close_code = websocket.close_code
            connection.close_reason = websocket.close_reason or ""
            if connection.closed_by is None:
                connection.closed_by = "client"
                broken = BROKEN_CLOSE_CODES.get(connection.close_code)
                if broken:
                    self.deviate(connection, "", "the connection failed with close code %d (%s)"
                                 % (connection.close_code, broken))
            connection.ended.set()
            self.log("connection %d closed (%s, code %s)"
                     % (connection.id, connection.closed_by, connection.close_code))
            await self.records.changed()

    def deviate(self, connection, command, text):
        self.records.deviations.append({"connection": connection.id, "frame": connection.frames,
                                        "command": command, "text": text})
        print("referenceserver: deviation on connection %d frame %d: %s"
              % (connection.id, connection.frames, text), file=sys.stderr, flush=True)

    async def on_frame(self, connection, data):
        connection.frames += 1
        frame = wire.read_frame(data)
        notes = list(frame.deviations)
        request = frame.request
        answer = None
        if request is not None:
            if request.sequence in self.sequences:
                notes.append("Message/Sequence %s was sent before" % request.sequence)
            self.sequences.add(request.sequence)
            handlers = {"EXCHANGE_PUBLICKEY": self.on_key_request,
                        "NOTIFY_DEVICE_ADD": self.on_add_devices,
                        "NOTIFY_DEVICE_DEL": self.on_del_devices,
                        "SET_DEVICE_UPDATE": self.on_orders}
            answer = handlers[request.command](connection, request, notes)
            self.log("connection %d: %s with %d entries"
                     % (connection.id, request.command, len(request.entries)))
        command = request.command if request is not None else ""
        for note in notes:
            self.deviate(connection, command, note)
        await self.records.changed()
        if answer is not None:
            try:
                await connection.ws.send(answer)
            except websockets.ConnectionClosed:
                pass

    def on_key_request(self, connection, request, notes):
        connection.agreement = None
        entry = {"connection": connection.id, "sequence": request.sequence,
                 "requestSecuSID": request.key_request["SecuSID"], "refused": False,
                 "status": None, "secuSID": None, "shareKey": None}
        self.records.key_exchanges.append(entry)
        if self.refusals_pending > 0:
            self.refusals_pending -= 1
            connection.refused = True
            entry.update(refused=True, status=STATUS_REFUSED)
            return messages.status_answer(request.sequence, request.command, 0, STATUS_REFUSED)
        if None in (request.prime, request.generator, request.client_public):
            entry["status"] = STATUS_BAD_KEY_REQUEST
            return messages.status_answer(request.sequence, request.command, 0,
                                          STATUS_BAD_KEY_REQUEST)
        pair = keys.ServerKeyPair(request.prime, request.generator)
        share_key = pair.share_key(request.client_public)
        secu_sid = keys.new_guid()
        connection.agreement = (secu_sid, share_key)
        connection.refused = False
        self.agreements[secu_sid] = share_key
        entry.update(secuSID=secu_sid, shareKey=share_key.hex())
        return messages.key_answer(request.sequence, keys.number_to_hex(pair.public), secu_sid,
                                   KEY_TIMEOUT, request.key_request["AESSupports"])

    def request_entry(self, connection, request, data_key=None):
        entry = {"index": len(self.records.requests) + 1, "connection": connection.id,
                 "frame": connection.frames, "command": request.command,
                 "sequence": request.sequence, "token": request.token,
                 "items": len(request.entries), "secuID": request.secu_id,
                 "dataKey": data_key.hex() if data_key else None}
        self.records.requests.append(entry)
        return entry["index"]

    def share_key_for(self, connection, request, notes):
        """The key DataRandomKey is encrypted with; notes a request that has no right to one."""
        if connection.agreement is None:
            why = " (the key exchange was refused)" if connection.refused else ""
            notes.append("NOTIFY_DEVICE_ADD on a connection without an agreed key%s" % why)
        elif request.secu_id != connection.agreement[0]:
            notes.append("Message/SecuID is %r, expected the agreed %r"
                         % (request.secu_id, connection.agreement[0]))
        # Decrypt with whatever key the SecuID names, to report what was sent.
        return self.agreements.get(request.secu_id)

    @staticmethod
    def decrypt_login(data_key, text, where, notes):
        if data_key is None or text == "":
            return None
        try:
            plain = keys.decrypt_base64_field(data_key, text)
        except ValueError as error:
            notes.append("%s %s" % (where, error))
            return None
        try:
            return plain.decode("utf-8")
        except UnicodeDecodeError:
            notes.append("%s is not UTF-8 text after decryption" % where)
            return plain.decode("utf-8", "replace")

    def on_add_devices(self, connection, request, notes):
        share_key = self.share_key_for(connection, request, notes)
        data_key = None
        if share_key is None:
            notes.append("DataRandomKey cannot be decrypted: no key was agreed for SecuID %r"
                         % request.secu_id)
        else:
            try:
                data_key = keys.decrypt_base64_field(share_key, request.data_random_key)
            except ValueError as error:
                notes.append("Message/DataRandomKey %s" % error)
            if data_key is not None and len(data_key) != 16:
                notes.append("Message/DataRandomKey holds %d bytes, expected 16" % len(data_key))
                data_key = None
        index = self.request_entry(connection, request, data_key)
        for number, device in enumerate(request.entries):
            where = "AddDevicesReq/Device[%d]/" % number
            self.records.devices.append({
                "connection": connection.id, "request": index, "guid": device["Guid"],
                "name": device["Name"], "address": device["Ip"], "port": device["Port"],
                "user": self.decrypt_login(data_key, device["UserName"], where + "UserName",
                                           notes),
                "password": self.decrypt_login(data_key, device["Pwd"], where + "Pwd", notes)})
        if self.auto:
            self.run_auto(self.auto_need_update(
                connection, [(device["Guid"], device["Name"]) for device in request.entries]))
        return messages.status_answer(request.sequence, request.command, 0, STATUS_OK)

    def on_del_devices(self, connection, request, notes):
        index = self.request_entry(connection, request)
        for device in request.entries:
            self.records.deletions.append({"connection": connection.id, "request": index,
                                           "guid": device["Guid"], "name": device["Name"]})
        return messages.status_answer(request.sequence, request.command, 0, STATUS_OK)

    def on_orders(self, connection, request, notes):
        index = self.request_entry(connection, request)
        for order in request.entries:
            self.records.orders.append({
                "connection": connection.id, "request": index, "guid": order["Guid"],
                "name": order["Name"], "id": order["ID"],
                "packageName": order["UpdatePackageName"],
                "packagePath": order["UpdatePackagPath"],
                "stateFeedBack": order["StateFeedBack"]})
        if self.auto:
            self.run_auto(self.auto_progress(
                connection, [(order["Guid"], order["Name"], order["UpdatePackageName"])
                             for order in request.entries]))
        return messages.status_answer(request.sequence, request.command, 0, STATUS_OK)

    # Automatic mode ----------------------------------------------------------------

    def run_auto(self, work):
        """Runs after the answer to the request that caused it has gone out."""
        task = asyncio.get_running_loop().create_task(work)
        self.auto_tasks.add(task)
        task.add_done_callback(self.auto_tasks.discard)

    @staticmethod
    def auto_update_info(number, guid, name):
        package, version = AUTO_PACKAGES[(number // AUTO_SHARE) % len(AUTO_PACKAGES)]
        return {"Name": name, "Guid": guid, "UpdatePackageName": package,
                "UpdateDescription": "sample update to %s" % version,
                "UpdatePackageVersion": version,
                "History": {"Language": 1, "ConfigVersion": "1", "DevTypeName": "sample device",
                            "FirmwareVersion": AUTO_FIRMWARE_NOW, "BuildNumber": "1"}}

    async def auto_post(self, connection, post_command, entries):
        """False when the connection is gone, so that nothing more is posted on it."""
        if not connection.is_open():
            return False
        try:
            await self.send_post(connection, post_command, entries)
        except websockets.ConnectionClosed:
            return False
        except ValueError as error:
            self.log("connection %d: no automatic %s: %s" % (connection.id, post_command, error))
            return False
        return True

    async def auto_need_update(self, connection, devices):
        await asyncio.sleep(AUTO_NEED_UPDATE_DELAY)
        entries = [self.auto_update_info(number, guid, name)
                   for number, (guid, name) in enumerate(devices) if number % AUTO_SHARE == 0]
        if entries:
            await self.auto_post(connection, "NOTIFY_DEVICE_NEEDUPDATE", entries)

    async def auto_progress(self, connection, orders):
        for progress in AUTO_STEPS:
            await asyncio.sleep(AUTO_STEP_DELAY)
            state = STATE_FINISHED if progress == 100 else STATE_UPDATING
            entries = [{"Name": name, "Guid": guid, "UpdatePackageName": package,
                        "Progress": progress, "State": state} for guid, name, package in orders]
            if not await self.auto_post(connection, "NOTIFY_DEVICE_UPDATE_STATUS", entries):
                return

    # Control -----------------------------------------------------------------------

    def pick_connection(self, command):
        wanted = command.get("connection")
        if wanted is None:
            open_ones = [c for c in self.records.connections if c.is_open()]
            if not open_ones:
                raise ControlError("no open connection")
            return open_ones[-1]
        connection = self.connections.get(wanted)
        if connection is None:
            raise ControlError("no connection %r" % wanted)
        if not connection.is_open():
            raise ControlError("connection %r is closed" % wanted)
        return connection

    async def ended(self, connection):
        try:
            await asyncio.wait_for(connection.ended.wait(), WAIT_FOR_CLOSE)
        except asyncio.TimeoutError:
            raise ControlError("connection %d did not end" % connection.id)

    async def cmd_report(self, command):
        try:
            return {"report": self.records.report(command.get("sections"))}
        except ValueError as error:
            raise ControlError(str(error))

    async def cmd_wait(self, command):
        until = command.get("until", {})
        if not isinstance(until, dict):
            raise ControlError("until must be an object")
        try:
            reached = await self.records.wait(until, float(command.get("timeout", 30)))
        except ValueError as error:
            raise ControlError(str(error))
        if not reached:
            raise ControlError("timeout", {"counts": self.records.counts()})
        return {"counts": self.records.counts()}

    async def cmd_refuse_next_key_exchange(self, command):
        count = command.get("count", 1)
        if not isinstance(count, int) or count < 0:
            raise ControlError("count must be a non-negative integer")
        self.refusals_pending = count
        return {}

    async def send_post(self, connection, post_command, entries):
        """Raises ValueError on an entry that does not fit the post."""
        sequence, text = messages.post(post_command, entries)
        await connection.ws.send(text)
        self.records.posts.append({"connection": connection.id, "command": post_command,
                                   "sequence": sequence, "records": len(entries)})
        self.log("connection %d: %s with %d entries" % (connection.id, post_command, len(entries)))
        await self.records.changed()
        return sequence

    async def post(self, command, post_command):
        connection = self.pick_connection(command)
        try:
            sequence = await self.send_post(connection, post_command, command.get("records", []))
        except ValueError as error:
            raise ControlError(str(error))
        return {"connection": connection.id, "sequence": sequence}

    async def cmd_post_need_update(self, command):
        return await self.post(command, "NOTIFY_DEVICE_NEEDUPDATE")

    async def cmd_post_update_status(self, command):
        return await self.post(command, "NOTIFY_DEVICE_UPDATE_STATUS")

    async def cmd_close(self, command):
        connection = self.pick_connection(command)
        connection.closed_by = "server"
        await connection.ws.close(command.get("code", 1000), command.get("reason", ""))
        await self.ended(connection)
        return {"connection": connection.id}

    async def cmd_drop(self, command):
        connection = self.pick_connection(command)
        connection.closed_by = "drop"
        connection.ws.transport.abort()
        await self.ended(connection)
        return {"connection": connection.id}

    async def cmd_stop_listening(self, command):
        self.stop_listening()
        return {}

    async def cmd_start_listening(self, command):
        await self.start_listening()
        return {"port": self.port}

    async def cmd_quit(self, command):
        self.stopping.set()
        return {}

    async def control(self, command):
        """Runs one control command; the reply always holds "ok"."""
        if not isinstance(command, dict):
            return {"ok": False, "error": "a command is a JSON object"}
        name = command.get("cmd")
        reply = {"cmd": name}
        if "id" in command:
            reply["id"] = command["id"]
        handler = getattr(self, "cmd_%s" % name, None) if isinstance(name, str) else None
        if handler is None:
            reply.update(ok=False, error="unknown command %r" % name)
            return reply
        try:
            reply.update(await handler(command))
            reply["ok"] = True
        except ControlError as error:
            reply.update(error.details, ok=False, error=str(error))
        except websockets.ConnectionClosed as error:
            reply.update(ok=False, error="connection closed: %s" % error)
        return reply


def read_control_lines(server, loop):
    """Standard input, one JSON command per line; each reply is one line on standard output.

    The end of standard input, or a driver that is gone, stops the server, so that it never
    outlives its driver."""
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
            pass  # the loop has already ended


def loopback_host(text):
    if text != "localhost" and not ipaddress.ip_address(text).is_loopback:
        raise argparse.ArgumentTypeError("%s is not a loopback address" % text)
    return text


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description="Reference upgrade server for tests.")
    parser.add_argument("--host", type=loopback_host, default="127.0.0.1",
                        help="loopback address to listen on (default 127.0.0.1)")
    parser.add_argument("--port", type=int, default=0,
                        help="port to listen on; 0 picks a free one (default)")
    parser.add_argument("--control", choices=("stdin", "none"), default="stdin",
                        help="stdin: JSON commands on standard input (default); "
                             "none: run until SIGTERM or SIGINT")
    parser.add_argument("--ping-interval", type=float, default=2.0,
                        help="seconds between WebSocket pings (default 2)")
    parser.add_argument("--log", action="store_true",
                        help="log connections and requests on standard error")
    parser.add_argument("--auto", action="store_true",
                        help="act on its own: update infos for every third device of each "
                             "device list, and the progress of every order to 100%%")
    return parser.parse_args(argv)


async def run(arguments):
    server = ReferenceServer(arguments.host, arguments.port, arguments.ping_interval,
                             arguments.log, arguments.auto)
    try:
        await server.start_listening()
    except ControlError as error:
        print(json.dumps({"event": "error", "error": str(error)}), flush=True)
        return 1
    print(json.dumps({"event": "listening", "host": arguments.host, "port": server.port}),
          flush=True)
    loop = asyncio.get_running_loop()
    for number in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(number, server.stopping.set)
    if arguments.control == "stdin":
        threading.Thread(target=read_control_lines, args=(server, loop), daemon=True).start()
    await server.stopping.wait()
    await server.shutdown()
    return 0


def main(argv=None):
    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
    return asyncio.run(run(parse_arguments(argv)))


if __name__ == "__main__":
    sys.exit(main())
