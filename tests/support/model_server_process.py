"""The project's scriptable HTTP stand-in (model_server.py), run as a child process for end-to-end tests.

    with ModelServerProcess(artefacts, port=11434) as server:     # Ollama's port; port=0 picks a free one
        server.script("GET", "/api/tags", {"models": [{"name": "gemma3:4b"}]})
        ...
        chats = server.requests("POST", "/api/chat")

Its log goes to <artefacts>/<name>.log. Python 3 standard library only.
"""

import json
import os
import subprocess
import sys
import time
import urllib.request

from app_harness import HarnessError

SERVER_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "model_server.py")


class ModelServerProcess:
    def __init__(self, artefacts, port=0, name="model-server"):
        self.artefacts = artefacts
        self.requested_port = port
        self.name = name
        self.port = None
        self.process = None

    def __enter__(self):
        os.makedirs(self.artefacts, exist_ok=True)
        ready = os.path.join(self.artefacts, self.name + ".port")
        if os.path.exists(ready):
            os.remove(ready)
        with open(os.path.join(self.artefacts, self.name + ".log"), "wb") as log:
            self.process = subprocess.Popen(
                [sys.executable, SERVER_SCRIPT, "--port", str(self.requested_port), "--ready-file", ready],
                stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        # Generous: a busy machine may take seconds to start Python; a server that cannot bind exits at once.
        deadline = time.monotonic() + 60
        while not os.path.exists(ready):
            if self.process.poll() is not None or time.monotonic() > deadline:
                why = ("exited with code %d" % self.process.returncode if self.process.poll() is not None
                       else "was not listening after 60 s")
                self.__exit__()
                raise HarnessError("the %s did not start on port %d (it %s); see %s.log"
                                   % (self.name.replace("-", " "), self.requested_port, why, self.name))
            time.sleep(0.05)
        with open(ready) as handle:
            self.port = int(handle.read())
        return self

    def __exit__(self, *exc):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        return False

    @property
    def base_url(self):
        return "http://127.0.0.1:%d" % self.port

    def control(self, path, payload=None):
        data = json.dumps(payload).encode() if payload is not None else None
        request = urllib.request.Request(self.base_url + path, data=data, method="POST" if data is not None else "GET")
        with urllib.request.urlopen(request, timeout=5) as response:
            return json.loads(response.read() or b"null")

    def script(self, method, path, body, status=200):
        """Every later `method` request to `path` gets `body` (turned into JSON) with this status."""
        self.control("/__control/reply", {"method": method, "path": path, "status": status, "body": json.dumps(body)})

    def script_pull(self, outcome="success", total_bytes=3338801804, steps=5, step_delay_ms=0):
        """How POST /api/pull streams Ollama's download progress; see model_server.py for the outcomes."""
        self.control("/__control/reply", {"method": "POST", "path": "/api/pull", "pull": {
            "outcome": outcome, "totalBytes": total_bytes, "steps": steps, "stepDelayMs": step_delay_ms}})

    def requests(self, method=None, path=None):
        """The requests received so far, oldest first, optionally only those of one method and path."""
        return [r for r in self.control("/__control/requests")
                if (method is None or r["method"] == method) and (path is None or r["path"] == path)]
