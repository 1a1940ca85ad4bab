#!/usr/bin/python3
"""Self-test of the reference upgrade server.

Starts server.py as a child process and talks to it as a client would, with a client side
of its own (it shares no code with the server): key exchange, device lists, deletions,
orders, a refusal, frames that break the wire rules, posts, close and drop."""

import asyncio
import base64
import hashlib
import json
import os
import re
import secrets
import subprocess
import sys
import unittest
import uuid
import xml.etree.ElementTree as ElementTree
from xml.sax.saxutils import escape

import websockets
from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

HERE = os.path.dirname(os.path.abspath(__file__))
TIMEOUT = 30

# A published 1024-bit safe prime with generator 2, so that no group has to be generated.
GROUP_PRIME = int(
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A0879"
    "8E3404DDEF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B"
    "0BFF5CB6F406B7EDEE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF", 16)


def sha256_hex(text):
    return hashlib.sha256(text.encode("utf-8")).hexdigest()


def big_hex(number):
    text = "%X" % number
    return "0" * (len(text) % 2) + text


def aes_encrypt(key, plain):
    padder = padding.PKCS7(128).padder()
    padded = padder.update(plain) + padder.finalize()
    encryptor = Cipher(algorithms.AES(key), modes.ECB()).encryptor()
    return encryptor.update(padded) + encryptor.finalize()


def fields(name, values):
    inner = "".join("<%s>%s</%s>" % (k, escape(str(v)), k) for k, v in values)
    return "<%s>%s</%s>" % (name, inner, name)


class Client:
    """The client side of the protocol, as the plug-in speaks it."""

    def __init__(self):
        self.private = secrets.randbelow(GROUP_PRIME - 3) + 2
        self.public = pow(2, self.private, GROUP_PRIME)
        self.share_key = None
        self.secu_sid = ""

    @staticmethod
    def message(command, record, token, data_key="", secu_id="", sequence=None):
        sequence = sequence or str(uuid.uuid4()).upper()
        envelope = (("Sequence", sequence), ("Type", "REQ"), ("Token", token),
                    ("Command", command), ("DataRandomKey", data_key), ("SecuID", secu_id))
        lines = ["<%s>%s</%s>" % (k, escape(v), k) for k, v in envelope]
        return ('<?xml version="1.0" encoding="UTF-8"?>\n<Message version="v1.0">\n  '
                + "\n  ".join(lines) + "\n  <Pack>" + record + "</Pack>\n</Message>\n\0")

    def key_request(self):
        self.request_secu_sid = str(uuid.uuid4()).upper()
        p, g, public = big_hex(GROUP_PRIME), big_hex(2), big_hex(self.public)
        record = fields("DHShareKeyReq", (("P", p), ("G", g), ("PublicKey", public),
                                          ("SecuSID", self.request_secu_sid),
                                          ("AESSupports", "AES128/ECB/NoPadding")))
        return self.message("EXCHANGE_PUBLICKEY", record,
                            sha256_hex(self.request_secu_sid + public + p + g))

    def take_key_answer(self, rsp):
        secret = pow(int(rsp["PublicKey"], 16), self.private, GROUP_PRIME)
        secret_bytes = secret.to_bytes((secret.bit_length() + 7) // 8, "big")
        self.share_key = hashlib.sha256(secret_bytes).digest()[:16]
        self.secu_sid = rsp["SecuSID"]

    def add_devices(self, devices, secu_id=None):
        """devices: (guid, name, address, port, user, password) tuples."""
        self.data_key = secrets.token_bytes(16)
        data_key_text = base64.b64encode(aes_encrypt(self.share_key, self.data_key)).decode()
        secu_id = self.secu_sid if secu_id is None else secu_id

        def login(text):
            return base64.b64encode(aes_encrypt(self.data_key, text.encode("utf-8"))).decode()

        record = "<AddDevicesReq>%s</AddDevicesReq>" % "".join(
            "<Device>%s%s%s%s<Networks>%s</Networks></Device>" % (
                "<Name>%s</Name>" % escape(name), "<Guid>%s</Guid>" % escape(guid),
                "<UserName>%s</UserName>" % login(user),
                "<Pwd>%s</Pwd>" % login(password),
                fields("Network", (("Ip", address), ("Port", port))))
            for guid, name, address, port, user, password in devices)
        return self.message("NOTIFY_DEVICE_ADD", record, sha256_hex(secu_id + data_key_text),
                            data_key_text, secu_id)

    def del_devices(self, guids):
        record = "<DelDevicesReq>%s</DelDevicesReq>" % "".join(
            fields("Device", (("Name", ""), ("Guid", guid))) for guid in guids)
        return self.message("NOTIFY_DEVICE_DEL", record, sha256_hex(""))

    def orders(self, orders, path_element="UpdatePackagPath", order_id=0):
        """orders: (guid, name, package name, package path, state feedback) tuples."""
        record = "<SetDevUpdateReqs>%s</SetDevUpdateReqs>" % "".join(
            fields("DevUpdateReq", (("Name", name), ("Guid", guid), ("ID", order_id),
                                    ("UpdatePackageName", package), (path_element, path),
                                    ("StateFeedBack", feedback)))
            for guid, name, package, path, feedback in orders)
        return self.message("SET_DEVICE_UPDATE", record, sha256_hex(""))


def read_message(text):
    """Checks the wire form of a server message; returns (root, envelope texts, record)."""
    assert text.endswith("\0") and text.count("\0") == 1, repr(text[-8:])
    assert text.startswith('<?xml version="1.0" encoding="UTF-8"?>'), text[:60]
    root = ElementTree.fromstring(text[:-1].encode("utf-8"))
    assert root.tag == "Message" and root.attrib == {"version": "v1.0"}, root.attrib
    names = [child.tag for child in root]
    assert names == ["Sequence", "Type", "Token", "Command", "DataRandomKey", "SecuID",
                     "Pack"], names
    envelope = {child.tag: child.text or "" for child in root if child.tag != "Pack"}
    pack = list(root.find("Pack"))
    assert len(pack) == 1, pack
    return root, envelope, pack[0]


def record_fields(record):
    return [child.tag for child in record], {child.tag: child.text or "" for child in record}


class ServerProcess:
    def __init__(self, *arguments):
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "server.py"), "--ping-interval", "1", *arguments],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        first = json.loads(self.process.stdout.readline())
        assert first["event"] == "listening", first
        self.port = first["port"]
        self.url = "ws://127.0.0.1:%d/" % self.port

    def _call(self, command):
        self.process.stdin.write(json.dumps(command) + "\n")
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        assert line, "the server ended"
        return json.loads(line)

    async def call(self, **command):
        return await asyncio.to_thread(self._call, command)

    def end(self):
        """Ends the server by closing its standard input; returns its exit code."""
        self.process.stdin.close()
        try:
            return self.process.wait(TIMEOUT)
        finally:
            if self.process.poll() is None:
                self.process.kill()
            self.process.stdout.close()


class ServerTestCase(unittest.IsolatedAsyncioTestCase):
    """A server process per test, and the client's steps against it."""

    SERVER_ARGUMENTS = ()

    async def asyncSetUp(self):
        self.server = await asyncio.to_thread(ServerProcess, *self.SERVER_ARGUMENTS)

    async def asyncTearDown(self):
        code = await asyncio.to_thread(self.server.end)
        self.assertEqual(code, 0, "the server did not end with its input")

    def connect(self):
        return websockets.connect(self.server.url, open_timeout=TIMEOUT)

    async def exchange(self, ws, frame):
        await ws.send(frame)
        return read_message(await asyncio.wait_for(ws.recv(), TIMEOUT))

    async def agree(self, ws, client, request=None):
        _, envelope, record = await self.exchange(ws, request or client.key_request())
        names, values = record_fields(record)
        self.assertEqual(record.tag, "DHShareKeyRsp")
        self.assertEqual(names, ["PublicKey", "TimeOut", "SecuSID", "AESParam"])
        client.take_key_answer(values)
        return envelope, values

    async def report(self):
        reply = await self.server.call(cmd="report")
        self.assertTrue(reply["ok"], reply)
        return reply["report"]

    async def wait(self, **until):
        reply = await self.server.call(cmd="wait", until=until, timeout=TIMEOUT)
        self.assertTrue(reply["ok"], reply)

    async def receive(self, ws):
        return read_message(await asyncio.wait_for(ws.recv(), TIMEOUT))


class ReferenceServerTest(ServerTestCase):

    async def test_key_exchange_agrees_on_the_clients_share_key(self):
        async with self.connect() as ws:
            client = Client()
            request = client.key_request()
            envelope, values = await self.agree(ws, client, request)
            sent = ElementTree.fromstring(request[:-1].encode()).find("Sequence").text
            self.assertEqual(envelope["Type"], "RSP")
            self.assertEqual(envelope["Command"], "EXCHANGE_PUBLICKEY")
            self.assertEqual(envelope["Sequence"], sent)
            self.assertRegex(values["PublicKey"], r"^(?:[0-9A-F]{2})+$")
            self.assertNotEqual(values["SecuSID"], "")
            report = await self.report()
        [exchange] = report["keyExchanges"]
        self.assertEqual(exchange["shareKey"], client.share_key.hex())
        self.assertEqual(exchange["secuSID"], client.secu_sid)
        self.assertEqual(exchange["requestSecuSID"], client.request_secu_sid)
        self.assertEqual(report["deviations"], [])

    async def test_device_add_is_decrypted_and_answered(self):
        devices = [("GUID-1", "Gate <A> & \"B\"", "10.0.0.5", 8000, "admin", "pa'ss<&>"),
                   ("GUID-2", "Kamera Süd", "192.168.1.2", 37777, "operator\u00e9", "")]
        async with self.connect() as ws:
            client = Client()
            await self.agree(ws, client)
            _, envelope, record = await self.exchange(ws, client.add_devices(devices))
            self.assertEqual((envelope["Type"], envelope["Command"]), ("RSP", "NOTIFY_DEVICE_ADD"))
            self.assertEqual(record.tag, "ResponseStatus")
            self.assertEqual(record_fields(record),
                             (["ErrorModule", "ErrorCode"], {"ErrorModule": "0", "ErrorCode": "0"}))
            report = await self.report()
        self.assertEqual(report["deviations"], [])
        got = [(d["guid"], d["name"], d["address"], d["port"], d["user"], d["password"])
               for d in report["devices"]]
        self.assertEqual(got, devices)
        [request] = report["requests"]
        self.assertEqual((request["items"], request["dataKey"]), (2, client.data_key.hex()))

    async def test_refused_key_exchange_gives_no_key_until_the_next_request(self):
        self.assertTrue((await self.server.call(cmd="refuse_next_key_exchange"))["ok"])
        async with self.connect() as ws:
            client = Client()
            await ws.send(client.key_request())
            text = await asyncio.wait_for(ws.recv(), TIMEOUT)
            self.assertNotIn("DHShareKeyRsp", text)
            _, envelope, record = read_message(text)
            self.assertEqual((envelope["Type"], envelope["Command"]), ("RSP", "EXCHANGE_PUBLICKEY"))
            self.assertEqual(record.tag, "ResponseStatus")
            self.assertEqual(record_fields(record)[1]["ErrorCode"], "10004")

            # Logins sent anyway are a fault of the client.
            client.share_key, client.secu_sid = bytes(16), ""
            await self.exchange(ws, client.add_devices([("G", "n", "10.0.0.1", 80, "u", "p")]))
            report = await self.report()
            self.assertEqual(report["counts"]["refusals"], 1)
            self.assertTrue(any("without an agreed key (the key exchange was refused)"
                                in d["text"] for d in report["deviations"]), report["deviations"])

            await self.agree(ws, client)
            self.assertEqual((await self.report())["counts"]["keyExchanges"], 1)

    async def test_deletions_and_orders_are_recorded(self):
        orders = [("G1", "cam 1", "pkg-1.bin", "/srv/pkg 1.bin", 1),
                  ("G2", "cam 2", "pkg-2.bin", "C:\\pkg\\2.bin", -3)]
        async with self.connect() as ws:
            client = Client()
            for frame, command in ((client.del_devices(["G1", "G2", "G3"]), "NOTIFY_DEVICE_DEL"),
                                   (client.orders(orders), "SET_DEVICE_UPDATE")):
                _, envelope, record = await self.exchange(ws, frame)
                self.assertEqual((envelope["Command"], record.tag), (command, "ResponseStatus"))
                self.assertEqual(record_fields(record)[1]["ErrorCode"], "0")
            report = await self.report()
        self.assertEqual(report["deviations"], [])
        self.assertEqual([d["guid"] for d in report["deletions"]], ["G1", "G2", "G3"])
        got = [(o["guid"], o["name"], o["packageName"], o["packagePath"], o["stateFeedBack"])
               for o in report["orders"]]
        self.assertEqual(got, orders)
        self.assertEqual([o["id"] for o in report["orders"]], [0, 0])

    async def test_every_deviation_from_the_wire_rules_is_recorded(self):
        device = ("G", "n", "10.0.0.1", 80, "u", "p")
        order = ("G", "n", "pkg", "path", 0)
        client = Client()
        reused = client.del_devices(["G"])

        def swap(a, b):
            return lambda frame: frame.replace(a, "\x01").replace(b, a).replace("\x01", b)

        def under_other_share_key():
            agreed, client.share_key = client.share_key, bytes(16)
            try:
                return client.add_devices([device])
            finally:
                client.share_key = agreed

        cases = [
            ("no zero byte", lambda: client.del_devices(["G"])[:-1], "does not end with a zero byte"),
            ("two zero bytes", lambda: client.del_devices(["G"]) + "\0", "holds 2 zero bytes"),
            ("declaration", lambda: client.del_devices(["G"]).replace("UTF-8", "ISO-8859-1", 1),
             "does not begin with the declaration"),
            ("envelope order",
             lambda: swap("<Type>REQ</Type>", "<Token>%s</Token>" % sha256_hex(""))(
                 client.del_devices(["G"])), "children are [Sequence, Token, Type"),
            ("type text", lambda: client.del_devices(["G"]).replace(">REQ<", ">req<"),
             "Type is 'req'"),
            ("command text", lambda: client.del_devices(["G"]).replace(
                "NOTIFY_DEVICE_DEL", "NOTIFY_DEVICE_DELETE"), "is not a request command"),
            ("token", lambda: client.del_devices(["G"]).replace(sha256_hex(""), sha256_hex("x")),
             "Token is"),
            ("first use of a Sequence", lambda: reused, None),
            ("reused Sequence", lambda: reused, "was sent before"),
            ("package path spelling",
             lambda: client.orders([order], path_element="UpdatePackagePath"),
             "UpdatePackagePath, StateFeedBack], expected"),
            ("order id", lambda: client.orders([order], order_id=7), "ID is 7, expected 0"),
            ("500 devices", lambda: client.add_devices([device] * 500), None),
            ("501 devices", lambda: client.add_devices([device] * 501), "501 devices, at most 500"),
            ("100 orders", lambda: client.orders([order] * 100), None),
            ("101 orders", lambda: client.orders([order] * 101), "101 orders, at most 100"),
            ("network order", lambda: swap("<Ip>10.0.0.1</Ip>", "<Port>80</Port>")(
                client.add_devices([device])), "children are [Port, Ip]"),
            ("SecuID", lambda: client.add_devices([device], secu_id="OTHER"),
             "SecuID is 'OTHER', expected the agreed"),
            ("data key outside an add",
             lambda: client.del_devices(["G"]).replace("<DataRandomKey></DataRandomKey>",
                                                       "<DataRandomKey>x</DataRandomKey>"),
             "DataRandomKey must be empty"),
            ("Sequence not a GUID", lambda: re.sub("<Sequence>[^<]*<", "<Sequence>seq-1<",
                                                   client.del_devices(["G"])), "is not a GUID"),
            ("no deletions", lambda: client.del_devices([]), "DelDevicesReq: holds no devices"),
            ("data key under another key", under_other_share_key, "DataRandomKey"),
            ("user name not base64", lambda: re.sub("<UserName>[^<]*<", "<UserName>a b<",
                                                    client.add_devices([device])),
             "UserName is not padded standard base64"),
            ("binary frame", lambda: client.del_devices(["G"]).encode(), "binary frame"),
            # Last: a key request ends the agreement that the cases above rely on.
            ("lower-case hex", lambda: client.key_request().replace(
                big_hex(GROUP_PRIME), big_hex(GROUP_PRIME).lower()), "P is not upper-case"),
            ("key record order", lambda: swap("<P>", "<G>")(swap("</P>", "</G>")(
                client.key_request())), "children are [G, P,"),
        ]
        async with self.connect() as ws:
            await self.agree(ws, client)
            for number, (name, make, expected) in enumerate(cases, start=2):
                with self.subTest(name):
                    await ws.send(make())
                    await self.wait(frames=number)
                    report = await self.report()
                    texts = [d["text"] for d in report["deviations"] if d["frame"] == number]
                    if expected is None:
                        self.assertEqual(texts, [])
                    else:
                        self.assertTrue(any(expected in text for text in texts), texts)

    async def test_posts_reach_the_client_in_the_wire_form(self):
        info = {"Name": "cam", "Guid": "G1", "UpdatePackageName": "pkg", "ID": 4,
                "UpdateDescription": "fixes <all> & more", "UpdatePackageVersion": "2.1",
                "History": {"Language": 2, "ConfigVersion": "c", "DevTypeName": "t",
                            "FirmwareVersion": "f", "BuildNumber": "b"}}
        states = [{"Guid": "G1", "Progress": 40, "State": 1}, {"Guid": "G2", "Error": -5}]
        async with self.connect() as ws:
            reply = await self.server.call(cmd="post_need_update", records=[info])
            self.assertTrue(reply["ok"], reply)
            _, envelope, record = read_message(await asyncio.wait_for(ws.recv(), TIMEOUT))
            self.assertEqual((envelope["Type"], envelope["Command"], envelope["Sequence"]),
                             ("POST", "NOTIFY_DEVICE_NEEDUPDATE", reply["sequence"]))
            [entry] = list(record)
            self.assertEqual((record.tag, entry.tag), ("DeviceUpdateInfosPost", "DeviceUpdateInfo"))
            names, values = record_fields(entry)
            self.assertEqual(names, ["Name", "Guid", "ID", "UpdatePackageName",
                                     "UpdateDescription", "UpdatePackageVersion", "History"])
            self.assertEqual(values["UpdateDescription"], "fixes <all> & more")
            self.assertEqual(record_fields(entry.find("History")),
                             (["Language", "ConfigVersion", "DevTypeName", "FirmwareVersion",
                               "BuildNumber"],
                              {"Language": "2", "ConfigVersion": "c", "DevTypeName": "t",
                               "FirmwareVersion": "f", "BuildNumber": "b"}))

            self.assertTrue((await self.server.call(cmd="post_update_status", records=states))["ok"])
            _, envelope, record = read_message(await asyncio.wait_for(ws.recv(), TIMEOUT))
            self.assertEqual((envelope["Command"], record.tag),
                             ("NOTIFY_DEVICE_UPDATE_STATUS", "NotifyDevUpdateStates"))
            entries = [record_fields(e) for e in record]
            self.assertEqual([e[0] for e in entries], [["Name", "Guid", "ID", "UpdatePackageName",
                                                        "Progress", "State", "Error"]] * 2)
            self.assertEqual([(e[1]["Guid"], e[1]["Progress"], e[1]["State"], e[1]["Error"])
                              for e in entries], [("G1", "40", "1", "0"), ("G2", "0", "0", "-5")])

    async def test_close_is_a_handshake_and_drop_is_not(self):
        for command, code in (("close", 1000), ("drop", 1006)):
            with self.subTest(command):
                ws = await self.connect()
                await self.wait(open=1)
                reply = await self.server.call(cmd=command)
                self.assertTrue(reply["ok"], reply)
                with self.assertRaises(websockets.ConnectionClosed):
                    await asyncio.wait_for(ws.recv(), TIMEOUT)
                self.assertEqual(ws.close_code, code)
                connection = (await self.report())["connections"][reply["connection"] - 1]
                self.assertFalse(connection["open"])
                self.assertEqual(connection["closedBy"], "server" if command == "close" else "drop")

    async def test_a_server_that_stops_listening_refuses_until_it_listens_again(self):
        self.assertTrue((await self.server.call(cmd="stop_listening"))["ok"])
        with self.assertRaises(OSError):
            await self.connect()
        reply = await self.server.call(cmd="start_listening")
        self.assertEqual((reply["ok"], reply["port"]), (True, self.server.port))
        async with self.connect():
            await self.wait(connections=1)

    async def test_control_errors_are_replies_not_failures(self):
        cases = [
            ({"cmd": "nonsense"}, "unknown command"),
            ({"cmd": "post_update_status", "records": []}, "no open connection"),
            ({"cmd": "wait", "until": {"devices": 1}, "timeout": 0.1}, "timeout"),
            ({"cmd": "wait", "until": {"nonsense": 1}}, "unknown count"),
            ({"cmd": "report", "sections": ["nonsense"]}, "unknown report sections"),
            ({"cmd": "stop_listening"}, None),
            ({"cmd": "stop_listening"}, "not listening"),
        ]
        for command, error in cases:
            with self.subTest(command):
                reply = await self.server.call(**command)
                self.assertEqual(reply["ok"], error is None, reply)
                if error:
                    self.assertIn(error, reply["error"])

    async def test_post_with_a_field_of_the_wrong_kind_is_refused(self):
        async with self.connect():
            await self.wait(open=1)
            for records in ([{"Progress": "40"}], [{"Bogus": 1}], {"Guid": "G"}):
                reply = await self.server.call(cmd="post_update_status", records=records)
                self.assertFalse(reply["ok"], reply)
            self.assertEqual((await self.report())["counts"]["posts"], 0)


class AutomaticModeTest(ServerTestCase):
    SERVER_ARGUMENTS = ("--auto",)

    async def test_every_third_device_needs_an_update_and_each_order_runs_to_100(self):
        devices = [("G%d" % n, "cam %d" % n, "192.0.2.%d" % n, 80, "u", "p") for n in range(1, 6)]
        async with self.connect() as ws:
            client = Client()
            await self.agree(ws, client)
            # The answer comes first, the post after it.
            _, envelope, _ = await self.exchange(ws, client.add_devices(devices))
            self.assertEqual((envelope["Type"], envelope["Command"]), ("RSP", "NOTIFY_DEVICE_ADD"))
            _, envelope, record = await self.receive(ws)
            self.assertEqual((envelope["Type"], envelope["Command"], record.tag),
                             ("POST", "NOTIFY_DEVICE_NEEDUPDATE", "DeviceUpdateInfosPost"))
            infos = [record_fields(entry)[1] for entry in record]
            self.assertEqual([(i["Guid"], i["Name"]) for i in infos], [("G1", "cam 1"), ("G4", "cam 4")])
            for info in infos:
                self.assertNotEqual(info["UpdatePackageName"], "")
                self.assertRegex(info["UpdatePackageVersion"], r"^\d+\.\d+\.\d+$")

            orders = [(i["Guid"], i["Name"], i["UpdatePackageName"], "/srv/pkg", 1) for i in infos]
            _, envelope, _ = await self.exchange(ws, client.orders(orders))
            self.assertEqual((envelope["Type"], envelope["Command"]), ("RSP", "SET_DEVICE_UPDATE"))
            steps = []
            while not steps or steps[-1][0][1] != "100":
                _, envelope, record = await self.receive(ws)
                self.assertEqual((envelope["Type"], envelope["Command"]),
                                 ("POST", "NOTIFY_DEVICE_UPDATE_STATUS"))
                values = [record_fields(entry)[1] for entry in record]
                steps.append([(v["Guid"], v["Progress"], v["State"], v["Error"],
                               v["UpdatePackageName"]) for v in values])
        self.assertEqual(steps, [[(guid, progress, state, "0", package)
                                  for guid, _, package, _, _ in orders]
                                 for progress, state in (("25", "1"), ("50", "1"), ("75", "1"),
                                                         ("100", "2"))])
        report = await self.report()
        self.assertEqual(report["deviations"], [])
        self.assertEqual(report["counts"]["posts"], 5)


if __name__ == "__main__":
    unittest.main()
