#!/usr/bin/python3
"""An SSH server on 127.0.0.1 for the steps of a status request that OpenSSH never stalls or
refuses. Any password is accepted; the user name picks what the server then does:

  auth-stall    never answers the password request
  open-stall    never answers the session channel open
  exec-stall    opens the channel and never answers the exec request
  exec-refused  answers the exec request with a failure

Writes <state>/peer.hostkey (its host key, "<algorithm> <base64>") and then <state>/peer.port
once it listens. Usage: status_stall_peer.py <state folder>
"""
import asyncio
import os
import sys
import warnings

warnings.simplefilter("ignore")
import asyncssh  # noqa: E402

state = sys.argv[1]


async def forever():
    await asyncio.Event().wait()


class Session(asyncssh.SSHServerSession):
    def __init__(self, refuse):
        self._refuse = refuse

    def exec_requested(self, command):
        return not self._refuse


class StallPeer(asyncssh.SSHServer):
    def connection_made(self, conn):
        self._conn = conn
        self._user = ""

    def begin_auth(self, username):
        self._user = username
        return True

    def password_auth_supported(self):
        return True

    def validate_password(self, username, password):
        if username == "auth-stall":
            return forever()
        return True

    def session_requested(self):
        if self._user == "open-stall":
            return forever()
        chan = self._conn.create_server_channel()
        if self._user == "exec-stall":
            # A request handler that answers None sends no reply at all.
            chan._process_exec_request = lambda packet: None
        return chan, Session(refuse=self._user == "exec-refused")


async def main():
    key = asyncssh.generate_private_key("ssh-ed25519")
    server = await asyncssh.create_server(
        StallPeer, "127.0.0.1", 0, server_host_keys=[key], login_timeout=None
    )
    public = key.export_public_key("openssh").decode().split()
    with open(os.path.join(state, "peer.hostkey"), "w") as out:
        out.write(f"{public[0]} {public[1]}\n")
    port = server.sockets[0].getsockname()[1]
    port_file = os.path.join(state, "peer.port")
    with open(port_file + ".tmp", "w") as out:
        out.write(str(port))
    os.rename(port_file + ".tmp", port_file)
    await forever()


asyncio.run(main())
