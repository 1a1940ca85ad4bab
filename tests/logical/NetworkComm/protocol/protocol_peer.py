"""Independent check of the protocol's XML form and crypto against the plug-in's own code.

Run by CTest with Debian's python3: protocol_peer.py <protocol_peer_tool>. The tool is the
plug-in's side; everything here is Python's own (lxml, integer arithmetic, hashlib and the
cryptography package), and every expected value is fixed in this file.
"""

import base64
import hashlib
import secrets
import subprocess
import sys

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from lxml import etree

ENVELOPE = ["Sequence", "Type", "Token", "Command", "DataRandomKey", "SecuID", "Pack"]

# (text written, text every reader must find). XML 1.0 cannot carry most control characters,
# so the writer drops them; everything else arrives unchanged.
TEXTS = [
    ("plain", "plain"),
    ("", ""),
    ("a&b<c>d\"e'f", "a&b<c>d\"e'f"),
    ("&amp; &lt; &#65; ]]>", "&amp; &lt; &#65; ]]>"),
    ("  tab\tline\ncr\r\n  ", "  tab\tline\ncr\r\n  "),
    ("caf\u00e9 \u4e2d\u6587 \U0001f600", "caf\u00e9 \u4e2d\u6587 \U0001f600"),
    ("a\x01b\x1fc\x0bd", "abcd"),
    ("a\ufffeb\uffffc", "abc"),
    ("\ufffd\ue000 \x7f\x80\x85\x9f \ud7ff\ud55c", "\ufffd\ue000 \x7f\x80\x85\x9f \ud7ff\ud55c"),
]

# Where each builder puts the caller's text, as paths below the root "Message".
TEXT_FIELDS = {
    "exchange": ["Token", "Pack/DHShareKeyReq/P", "Pack/DHShareKeyReq/G", "Pack/DHShareKeyReq/PublicKey",
                 "Pack/DHShareKeyReq/SecuSID", "Pack/DHShareKeyReq/AESSupports"],
    "add": ["Token", "DataRandomKey", "SecuID", "Pack/AddDevicesReq/Device/Name", "Pack/AddDevicesReq/Device/Guid",
            "Pack/AddDevicesReq/Device/UserName", "Pack/AddDevicesReq/Device/Pwd",
            "Pack/AddDevicesReq/Device/Networks/Network/Ip"],
    "del": ["Pack/DelDevicesReq/Device/Guid"],
    "update": ["Pack/SetDevUpdateReqs/DevUpdateReq/Name", "Pack/SetDevUpdateReqs/DevUpdateReq/Guid",
               "Pack/SetDevUpdateReqs/DevUpdateReq/UpdatePackageName",
               "Pack/SetDevUpdateReqs/DevUpdateReq/UpdatePackagPath"],
}
COMMANDS = {"exchange": "EXCHANGE_PUBLICKEY", "add": "NOTIFY_DEVICE_ADD", "del": "NOTIFY_DEVICE_DEL",
            "update": "SET_DEVICE_UPDATE"}

LOGINS = [("admin", "12345"), ("", ""), ("user-name-16byte", "p" * 31), ("\u00fcser", "pass word & <more>")]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


class Tool:
    def __init__(self, path):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def read(self):
        line = self.process.stdout.readline()
        if not line:
            raise RuntimeError("the tool ended")
        return line.split()

    def ask(self, *words):
        self.process.stdin.write(" ".join(words) + "\n")
        self.process.stdin.flush()
        return self.read()

    def close(self):
        self.process.stdin.close()
        return self.process.wait(timeout=60)


def to_hex(text):
    return text.encode("utf-8").hex() or "-"


def document(answer, what):
    """The root of a document the tool sent, after checking the text's form."""
    if not check(answer[0] == "DOC", f"{what}: no document: {answer}"):
        return None
    data = bytes.fromhex(answer[1])
    check(data.endswith(b"\0") and data.count(b"\0") == 1, f"{what}: text does not end with one zero byte")
    body = data[:-1]
    check(body.startswith(b'<?xml version="1.0" encoding="UTF-8"?>\n'), f"{what}: declaration {body[:40]!r}")
    root = etree.fromstring(body)
    check(root.tag == "Message" and root.get("version") == "v1.0", f"{what}: root {root.tag} {root.attrib}")
    check([child.tag for child in root] == ENVELOPE, f"{what}: envelope {[child.tag for child in root]}")
    check(root.findtext("Type") == "REQ", f"{what}: type {root.findtext('Type')}")
    return root


def text_of(root, path):
    element = root.find(path)
    if element is None:
        return None
    return element.text or ""


def check_texts(tool):
    for kind, paths in TEXT_FIELDS.items():
        for written, expected in TEXTS:
            root = document(tool.ask("WRITE", kind, to_hex(written)), f"{kind} {written!r}")
            if root is None:
                continue
            check(root.findtext("Command") == COMMANDS[kind], f"{kind}: command {root.findtext('Command')}")
            for path in paths:
                found = text_of(root, path)
                check(found == expected, f"{kind} {path}: wrote {written!r}, read {found!r}")


def minimal_bytes(number):
    return number.to_bytes((number.bit_length() + 7) // 8, "big")


def aes_ecb_decrypt(key, data):
    decryptor = Cipher(algorithms.AES(key), modes.ECB()).decryptor()
    padded = decryptor.update(data) + decryptor.finalize()
    unpadder = padding.PKCS7(128).unpadder()
    return unpadder.update(padded) + unpadder.finalize()


def base64_length(size):
    cipher = (size // 16 + 1) * 16
    return 4 * ((cipher + 2) // 3)


def private_keys(prime, generator, our_public):
    """Python's private keys: one whose shared secret begins with a zero byte, then random ones."""
    top = 1 << (prime.bit_length() - 8)
    while True:
        key = secrets.randbelow(prime - 3) + 2
        if pow(our_public, key, prime) < top:
            yield key
            break
    for _ in range(3):
        yield secrets.randbelow(prime - 3) + 2


def check_agreement(tool, prime, generator, our_public):
    for index, key in enumerate(private_keys(prime, generator, our_public)):
        secret = pow(our_public, key, prime)
        share_key = hashlib.sha256(minimal_bytes(secret)).digest()[:16]
        public = format(pow(generator, key, prime), "X")
        # Either case of hexadecimal is a public key.
        sent = public.lower() if index % 2 else public
        user, password = LOGINS[index % len(LOGINS)]
        what = f"agreement {index} (secret of {len(minimal_bytes(secret))} bytes)"
        root = document(tool.ask("AGREE", sent, to_hex(user), to_hex(password)), what)
        if root is None:
            continue
        data_key_text = root.findtext("DataRandomKey")
        user_text = text_of(root, "Pack/AddDevicesReq/Device/UserName")
        password_text = text_of(root, "Pack/AddDevicesReq/Device/Pwd")
        check(len(data_key_text) == 44, f"{what}: data key text of {len(data_key_text)} characters")
        for text, plain in ((user_text, user), (password_text, password)):
            check(len(text) == base64_length(len(plain.encode("utf-8"))),
                  f"{what}: {len(text)} characters for {len(plain.encode('utf-8'))} bytes")
        try:
            data_key = aes_ecb_decrypt(share_key, base64.b64decode(data_key_text, validate=True))
            check(len(data_key) == 16, f"{what}: data key of {len(data_key)} bytes")
            check(aes_ecb_decrypt(data_key, base64.b64decode(user_text, validate=True)).decode("utf-8") == user,
                  f"{what}: user name differs")
            check(aes_ecb_decrypt(data_key, base64.b64decode(password_text, validate=True)).decode("utf-8") ==
                  password, f"{what}: password differs")
        except ValueError as error:
            failures.append(f"{what}: cannot decrypt: {error}")


def main():
    tool = Tool(sys.argv[1])
    keys = tool.read()
    if keys[0] != "KEYS" or len(keys) != 4:
        print(f"no keys from the tool: {keys}")
        return 1
    p_text, g_text, public_text = keys[1:]
    for name, text in (("P", p_text), ("G", g_text), ("public key", public_text)):
        check(len(text) % 2 == 0 and text == text.upper() and not text.startswith("00"),
              f"{name} is not upper-case hexadecimal without a leading zero byte: {text}")
    prime, generator, our_public = int(p_text, 16), int(g_text, 16), int(public_text, 16)
    check(prime.bit_length() == 1024, f"prime of {prime.bit_length()} bits")
    check(generator == 2, f"generator {generator}")
    # A safe prime passes the Fermat test for itself and for (p - 1) / 2.
    check(pow(2, prime - 1, prime) == 1 and pow(2, (prime - 1) // 2 - 1, (prime - 1) // 2) == 1, "not a safe prime")
    check(1 < our_public < prime - 1, "public key outside the group")

    check_texts(tool)
    check_agreement(tool, prime, generator, our_public)
    check(tool.close() == 0, "the tool failed")

    for failure in failures:
        print("FAIL:", failure)
    print("checked" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
