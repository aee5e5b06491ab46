#!/usr/bin/env python3
"""A second, independent reader and writer of the backup file, for cross-checks: PBKDF2 from
Python's hashlib, AES-256-GCM from the system's libcrypto through ctypes.

  backup_peer.py open <file> <password>                 prints the payload, or fails (exit 1)
  backup_peer.py seal <payload file> <password> <file> [iterations]
"""
import base64
import ctypes
import ctypes.util
import hashlib
import json
import os
import sys

EVP_CTRL_GCM_SET_IVLEN = 0x9
EVP_CTRL_GCM_GET_TAG = 0x10
EVP_CTRL_GCM_SET_TAG = 0x11

crypto = ctypes.CDLL(ctypes.util.find_library("crypto") or "libcrypto.so.3")
crypto.EVP_CIPHER_CTX_new.restype = ctypes.c_void_p
crypto.EVP_CIPHER_CTX_free.argtypes = [ctypes.c_void_p]
crypto.EVP_aes_256_gcm.restype = ctypes.c_void_p
for name in ("EVP_EncryptInit_ex", "EVP_DecryptInit_ex"):
    getattr(crypto, name).argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p,
                                      ctypes.c_char_p, ctypes.c_char_p]
for name in ("EVP_EncryptUpdate", "EVP_DecryptUpdate"):
    getattr(crypto, name).argtypes = [ctypes.c_void_p, ctypes.c_char_p,
                                      ctypes.POINTER(ctypes.c_int), ctypes.c_char_p, ctypes.c_int]
for name in ("EVP_EncryptFinal_ex", "EVP_DecryptFinal_ex"):
    getattr(crypto, name).argtypes = [ctypes.c_void_p, ctypes.c_char_p,
                                      ctypes.POINTER(ctypes.c_int)]
crypto.EVP_CIPHER_CTX_ctrl.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_void_p]


def gcm(encrypt, key, nonce, data, tag=None):
    ctx = crypto.EVP_CIPHER_CTX_new()
    try:
        init = crypto.EVP_EncryptInit_ex if encrypt else crypto.EVP_DecryptInit_ex
        update = crypto.EVP_EncryptUpdate if encrypt else crypto.EVP_DecryptUpdate
        final = crypto.EVP_EncryptFinal_ex if encrypt else crypto.EVP_DecryptFinal_ex
        assert init(ctx, crypto.EVP_aes_256_gcm(), None, None, None) == 1
        assert crypto.EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, len(nonce), None) == 1
        assert init(ctx, None, None, key, nonce) == 1
        out = ctypes.create_string_buffer(len(data) + 16)
        n = ctypes.c_int(0)
        if data:
            assert update(ctx, out, ctypes.byref(n), data, len(data)) == 1
        done = n.value
        if not encrypt:
            tag_buffer = ctypes.create_string_buffer(tag, 16)
            assert crypto.EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag_buffer) == 1
        tail = ctypes.create_string_buffer(16)
        if final(ctx, tail, ctypes.byref(n)) != 1:
            return None
        result = out.raw[:done] + tail.raw[:n.value]
        if encrypt:
            tag_out = ctypes.create_string_buffer(16)
            assert crypto.EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag_out) == 1
            result += tag_out.raw
        return result
    finally:
        crypto.EVP_CIPHER_CTX_free(ctx)


def open_file(path, password):
    with open(path, "rb") as f:
        envelope = json.loads(f.read().decode("utf-8"))
    assert envelope["format"] == "vaxel-ssh-backup" and envelope["version"] == 1
    assert envelope["kdf"] == "PBKDF2-HMAC-SHA256" and envelope["cipher"] == "AES-256-GCM"
    salt = base64.b64decode(envelope["salt"], validate=True)
    nonce = base64.b64decode(envelope["nonce"], validate=True)
    data = base64.b64decode(envelope["ciphertext"], validate=True)
    key = hashlib.pbkdf2_hmac("sha256", password.encode("utf-8"), salt,
                              envelope["iterations"], 32)
    plain = gcm(False, key, nonce, data[:-16], data[-16:])
    if plain is None:
        sys.stderr.write("tag check failed\n")
        sys.exit(1)
    sys.stdout.buffer.write(plain)


def seal_file(payload_path, password, out_path, iterations):
    with open(payload_path, "rb") as f:
        payload = f.read()
    salt, nonce = os.urandom(16), os.urandom(12)
    key = hashlib.pbkdf2_hmac("sha256", password.encode("utf-8"), salt, iterations, 32)
    envelope = {
        "format": "vaxel-ssh-backup",
        "version": 1,
        "kdf": "PBKDF2-HMAC-SHA256",
        "iterations": iterations,
        "cipher": "AES-256-GCM",
        "salt": base64.b64encode(salt).decode(),
        "nonce": base64.b64encode(nonce).decode(),
        "ciphertext": base64.b64encode(gcm(True, key, nonce, payload)).decode(),
    }
    with open(out_path, "w", encoding="utf-8") as f:
        f.write(json.dumps(envelope, indent=2, ensure_ascii=False))


if __name__ == "__main__":
    if sys.argv[1] == "open":
        open_file(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "seal":
        seal_file(sys.argv[2], sys.argv[3], sys.argv[4],
                  int(sys.argv[5]) if len(sys.argv) > 5 else 600000)
    else:
        sys.exit("unknown mode")
