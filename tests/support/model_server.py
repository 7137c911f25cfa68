#!/usr/bin/env python3
"""A scriptable stand-in for the model services Tembra talks to, on 127.0.0.1.

It answers the paths of Ollama (GET /api/tags, POST /api/chat), OpenAI-compatible services
(POST /chat/completions, GET /models), Anthropic (POST /v1/messages) and Gemini
(POST /v1beta/models/{model}:generateContent) with whatever a test scripted, and remembers every request.

Control paths (never recorded):
  POST /__control/reply     {"method", "path", "status", "body", "contentType", "delayMs",
                             "bodyWhenFormatForced", "truncateAfter", "closeWithoutReply", "bodyBase64"}
                            sets the reply for one method and path (the path without its query); it stays until
                            replaced or reset. Like a real engine, which constrains its output with a grammar when
                            the request forces a format ("format" for Ollama, "response_format" for OpenAI-compatible
                            services, "generationConfig.responseMimeType" for Gemini), a request that forces one gets
                            "bodyWhenFormatForced" when the script has it. "truncateAfter": N announces the whole
                            body but sends only its first N bytes, then closes; "closeWithoutReply" closes the
                            connection without a byte; "bodyBase64" sends these exact bytes instead of "body" (for
                            bodies that are not valid UTF-8); "holdUntilReleased" keeps such requests waiting until
                            /__control/release names their method and path (or two minutes pass), all but the first
                            "answeredBeforeHold" ones after the script.
                            A request that asks to stream ("stream": true for Ollama, OpenAI-compatible services
                            and Anthropic; the streamGenerateContent path for Gemini, which falls back to the
                            generateContent script) gets a scripted whole reply of status 200 and JSON content type
                            as that service's stream: the reply text cut into word pieces, one event each, then the
                            closing event(s) carrying the whole reply's finish reason. "streamDelayMs" waits between
                            pieces; "holdStreamAfterPieces": N sends N pieces, then waits for /__control/release.
                            A stream goes out in HTTP chunks: "truncateAfter" drops the connection after that many
                            bytes of it; "endStreamAfter" ends it cleanly there, even inside an event. Any other
                            reply is sent as it is.
                            A reply with "pull" (POST /api/pull's default has one) streams Ollama's download
                            progress instead: {"totalBytes", "steps", "stepDelayMs", "outcome", "error"}, where
                            outcome "success" (the default) ends with {"status": "success"} and adds the model to
                            the GET /api/tags list; "error" and "diskFull" stream {"error": ...} (Ollama's own "no
                            space left on device" text for diskFull, or "error") halfway; "drop" closes the
                            connection halfway; "stall" stops sending halfway until the client goes away.
  POST /__control/release   {"method", "path"} lets the requests held for that reply be answered
  GET  /__control/requests  every request received so far: [{"method", "path", "headers": [[name, value]...],
                            "body", "bodyBase64"}] ("body" as UTF-8 text, "bodyBase64" the exact bytes, for
                            binary bodies such as gzip uploads)
  POST /__control/reset     forgets scripted replies and received requests

Like a real engine with one slot (Ollama's default), the server keeps the prompt of the last chat request and
reuses its longest common beginning. Every recorded chat request carries "promptChars" and "reusedChars" (the
prompt flattened as a chat template would, and how much of its beginning the request before had sent), and a JSON
object reply is given the counts a real server reports: Ollama's "prompt_eval_count" (tokens processed, the cached
ones left out), an OpenAI-style "usage" (prompt_tokens and prompt_tokens_details.cached_tokens) or Anthropic's
"usage" (input_tokens and cache_read_input_tokens), at four characters a token.

Without a scripted reply, GET /api/tags and GET /models answer with an empty model list, every other path with
404 and a JSON error object.

Usage: model_server.py [--port N] [--ready-file PATH]   (port 0, the default, picks a free port; the chosen port
is printed on stdout and, when asked, written to the ready file once the server accepts connections)
"""

import argparse
import base64
import json
import os
import re
import select
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

lock = threading.Lock()
replies = {}
received = []
held = {}  # (method, path) -> threading.Event set when the test releases the requests held for that reply
HOLD_LIMIT_SECONDS = 120  # a test that fails before it releases must not leave the server's threads waiting for ever

DEFAULT_REPLIES = {
    ("GET", "/api/tags"): {"status": 200, "body": '{"models": []}'},
    ("POST", "/api/pull"): {"status": 200, "pull": {}},
    ("GET", "/models"): {"status": 200, "body": '{"object": "list", "data": []}'},
}


CHARS_PER_TOKEN = 4
slot = {"prompt": ""}  # the one cached prompt
pulled = []  # models downloaded through /api/pull, listed by /api/tags from then on
DISK_FULL_ERROR = ("write /usr/share/ollama/.ollama/models/blobs/sha256-aa1b2c3d-partial-0: "
                   "no space left on device")


def tokens(chars):
    return (chars + CHARS_PER_TOKEN - 1) // CHARS_PER_TOKEN


def text_of(content):
    if isinstance(content, str):
        return content
    if isinstance(content, list):
        return "".join(part.get("text", "") if isinstance(part, dict) else str(part) for part in content)
    return ""


def flattened_prompt(path, raw_body):
    """The prompt text an engine would process for a chat request, or None for any other request."""
    try:
        request = json.loads(raw_body or b"{}")
    except ValueError:
        return None
    if not isinstance(request, dict):
        return None
    turns = []
    if path == "/v1/messages":
        turns.append(("system", text_of(request.get("system", ""))))
    if "generateContent" in path or "GenerateContent" in path:
        turns.append(("system", text_of((request.get("systemInstruction") or {}).get("parts", []))))
        for entry in request.get("contents", []) or []:
            turns.append((entry.get("role", ""), text_of(entry.get("parts", []))))
    elif isinstance(request.get("messages"), list):
        for message in request["messages"]:
            if isinstance(message, dict):
                turns.append((message.get("role", ""), text_of(message.get("content", ""))))
    else:
        return None
    return "".join("<|%s|>\n%s<|end|>\n" % turn for turn in turns) + "<|assistant|>\n"


def common_prefix(a, b):
    limit = min(len(a), len(b))
    i = 0
    while i < limit and a[i] == b[i]:
        i += 1
    return i


def with_prompt_counts(path, reply_body, prompt_chars, reused_chars):
    """The scripted JSON object reply with the counts a real server would add, unless the script set them."""
    try:
        reply = json.loads(reply_body)
    except (ValueError, TypeError):
        return reply_body
    if not isinstance(reply, dict) or "error" in reply:
        return reply_body
    processed = tokens(prompt_chars) - tokens(reused_chars)
    if path == "/api/chat":
        reply.setdefault("prompt_eval_count", processed)
    elif path == "/v1/messages":
        reply.setdefault("usage", {"input_tokens": processed, "cache_read_input_tokens": tokens(reused_chars)})
    elif path.endswith("/chat/completions"):
        reply.setdefault("usage", {"prompt_tokens": tokens(prompt_chars),
                                   "prompt_tokens_details": {"cached_tokens": tokens(reused_chars)}})
    else:
        return reply_body
    return json.dumps(reply)


def with_pulled_models(reply_body):
    """A model list with the models pulled since, as Ollama lists what it has downloaded."""
    with lock:
        extra = list(pulled)
    if not extra:
        return reply_body
    try:
        reply = json.loads(reply_body)
    except (ValueError, TypeError):
        return reply_body
    if not isinstance(reply, dict) or not isinstance(reply.get("models"), list):
        return reply_body
    names = {entry.get("name") for entry in reply["models"] if isinstance(entry, dict)}
    reply["models"] += [{"name": name} for name in extra if name not in names]
    return json.dumps(reply)


def forces_format(raw_body):
    """Whether a chat request asks the engine to constrain its reply to JSON."""
    try:
        request = json.loads(raw_body or b"{}")
    except ValueError:
        return False
    if not isinstance(request, dict):
        return False
    config = request.get("generationConfig")
    return ("format" in request or "response_format" in request
            or (isinstance(config, dict) and "responseMimeType" in config))


def streaming_dialect(path, raw_body):
    """The service whose stream a request asks for, or None when it wants its reply whole."""
    if path.endswith(":streamGenerateContent"):
        return "gemini"
    try:
        request = json.loads(raw_body or b"{}")
    except ValueError:
        return None
    if not isinstance(request, dict) or request.get("stream") is not True:
        return None
    if path == "/api/chat":
        return "ollama"
    if path.endswith("/chat/completions"):
        return "openai"
    if path.endswith("/v1/messages"):
        return "anthropic"
    return None


def word_pieces(text):
    """The text cut the way a model writes it: each word with the space after it (the first with any before)."""
    pieces = re.findall(r"\s*\S+\s*", text)
    return pieces if pieces else ([text] if text else [])


def sse(data, name=None):
    return ("event: %s\n" % name if name else "") + "data: " + json.dumps(data) + "\n\n"


def stream_events(dialect, reply_body):
    """The whole reply `reply_body` as the dialect's stream of events (text), or None when it is no whole reply."""
    try:
        whole = json.loads(reply_body)
    except (ValueError, TypeError):
        return None
    if not isinstance(whole, dict):
        return None
    if dialect == "ollama":
        message = whole.get("message")
        if not isinstance(message, dict):
            return None
        text = message.get("content")
        events = [json.dumps({"message": {"role": "assistant", "content": piece}, "done": False}) + "\n"
                  for piece in word_pieces(text if isinstance(text, str) else "")]
        last = {key: value for key, value in whole.items() if key != "message"}
        last.update({"message": {"role": "assistant", "content": ""}, "done": True})
        last.setdefault("done_reason", "stop")
        return events + [json.dumps(last) + "\n"]
    if dialect == "openai":
        choices = whole.get("choices")
        if not isinstance(choices, list) or not choices or not isinstance(choices[0], dict):
            return None
        text = (choices[0].get("message") or {}).get("content")
        events = [sse({"choices": [{"index": 0, "delta": {"content": piece}, "finish_reason": None}]})
                  for piece in word_pieces(text if isinstance(text, str) else "")]
        finish = choices[0].get("finish_reason") or "stop"
        events.append(sse({"choices": [{"index": 0, "delta": {}, "finish_reason": finish}]}))
        return events + ["data: [DONE]\n\n"]
    if dialect == "anthropic":
        content = whole.get("content")
        if not isinstance(content, list):
            return None
        texts = [block.get("text", "") for block in content
                 if isinstance(block, dict) and block.get("type") == "text"]
        events = [sse({"type": "message_start", "message": {"role": "assistant", "content": []}}, "message_start"),
                  ": keep-alive comment\n\n"]
        if texts:  # a text block opens even when its text is empty, as the service does
            events.append(sse({"type": "content_block_start", "index": 0,
                               "content_block": {"type": "text", "text": ""}}, "content_block_start"))
            events += [sse({"type": "content_block_delta", "index": 0,
                            "delta": {"type": "text_delta", "text": piece}}, "content_block_delta")
                       for piece in word_pieces(texts[0] if isinstance(texts[0], str) else "")]
            events.append(sse({"type": "content_block_stop", "index": 0}, "content_block_stop"))
        events += [sse({"type": "message_delta", "delta": {"stop_reason": whole.get("stop_reason") or "end_turn"}},
                       "message_delta"),
                   sse({"type": "message_stop"}, "message_stop")]
        return events
    if dialect == "gemini":
        candidates = whole.get("candidates")
        if not isinstance(candidates, list) or not candidates or not isinstance(candidates[0], dict):
            return None
        parts = (candidates[0].get("content") or {}).get("parts") or []
        text = parts[0].get("text", "") if parts and isinstance(parts[0], dict) else ""
        events = [sse({"candidates": [{"content": {"role": "model", "parts": [{"text": piece}]}}]})
                  for piece in word_pieces(text if isinstance(text, str) else "")]
        last = {"finishReason": candidates[0].get("finishReason") or "STOP"}
        if parts:  # a reply without content (blocked, say) ends without any, as the service's does
            last["content"] = {"role": "model", "parts": [{"text": ""}]}
        events.append(sse({"candidates": [last]}))
        return events
    return None


class Handler(BaseHTTPRequestHandler):
    server_version = "TembraModelServer/1"

    def log_message(self, format, *args):  # keep test output quiet
        pass

    def read_body(self):
        # curl holds a larger body back until the server agrees; answering at once saves it a one-second wait.
        if self.headers.get("Expect", "").lower() == "100-continue":
            self.wfile.write(b"HTTP/1.1 100 Continue\r\n\r\n")
            self.wfile.flush()
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def send(self, status, body, content_type="application/json"):
        data = body if isinstance(body, bytes) else body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        try:
            self.wfile.write(data)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client gave up (a time-out test)

    def control(self, path, body):
        if path == "/__control/reply":
            script = json.loads(body or b"{}")
            key = (script.get("method", "POST").upper(), script["path"])
            with lock:
                replies[key] = script
                previous = held.pop(key, None)
                if previous:
                    previous.set()
                if script.get("holdUntilReleased") or "holdStreamAfterPieces" in script:
                    held[key] = threading.Event()
                    script["requestsSeen"] = 0
            self.send(200, "{}")
        elif path == "/__control/release":
            script = json.loads(body or b"{}")
            with lock:
                gate = held.get((script.get("method", "POST").upper(), script["path"]))
            if gate:
                gate.set()
            self.send(200 if gate else 404, "{}")
        elif path == "/__control/requests":
            with lock:
                self.send(200, json.dumps(received))
        elif path == "/__control/reset":
            with lock:
                replies.clear()
                received.clear()
                slot["prompt"] = ""
                del pulled[:]
                for gate in held.values():
                    gate.set()
                held.clear()
            self.send(200, "{}")
        else:
            self.send(404, '{"error": "unknown control path"}')

    def raw_target(self):
        # http.server folds a leading "//" into "/"; tests need the path exactly as the client sent it.
        parts = self.requestline.split()
        return parts[1] if len(parts) >= 2 else self.path

    def handle_any(self):
        body = self.read_body()
        target = self.raw_target()
        path = target.split("?", 1)[0]
        if path.startswith("/__control/"):
            self.control(path, body)
            return

        key = (self.command, path)
        stream_dialect = streaming_dialect(path, body)
        if stream_dialect == "gemini" and key not in replies:
            key = (self.command, path.replace(":streamGenerateContent", ":generateContent"))
        prompt = flattened_prompt(path, body) if self.command == "POST" else None
        with lock:
            counts = {}
            if prompt is not None:
                counts = {"promptChars": len(prompt), "reusedChars": common_prefix(prompt, slot["prompt"])}
                slot["prompt"] = prompt
            received.append(dict(counts, **{
                "method": self.command,
                "path": target,
                "headers": [[name, value] for name, value in self.headers.items()],
                # A NUL would end the text early in the client's JSON reader; binary bodies are read from bodyBase64.
                "body": body.decode("utf-8", "replace").replace("\x00", "\ufffd"),
                "bodyBase64": base64.b64encode(body).decode("ascii"),
            }))
            script = replies.get(key) or DEFAULT_REPLIES.get(key)
            gate = held.get(key) if script and script.get("holdUntilReleased") else None
            stream_gate = held.get(key) if script and "holdStreamAfterPieces" in script else None
            if gate:
                script["requestsSeen"] += 1
                if script["requestsSeen"] <= script.get("answeredBeforeHold", 0):
                    gate = None

        if gate:
            gate.wait(HOLD_LIMIT_SECONDS)
        if script is None:
            self.send(404, json.dumps({"error": {"message": "no reply scripted for %s %s" % key}}))
            return
        if isinstance(script.get("pull"), dict):
            self.send_pull(script["pull"], body)
            return
        delay = script.get("delayMs", 0)
        if delay:
            time.sleep(delay / 1000.0)
        if script.get("closeWithoutReply"):
            self.close_connection = True
            return
        reply_body = base64.b64decode(script["bodyBase64"]) if "bodyBase64" in script else script.get("body", "")
        if "bodyWhenFormatForced" in script and forces_format(body):
            reply_body = script["bodyWhenFormatForced"]
        if counts and "bodyBase64" not in script and "truncateAfter" not in script:
            reply_body = with_prompt_counts(path, reply_body, counts["promptChars"], counts["reusedChars"])
        if stream_dialect and "bodyBase64" not in script and script.get("status", 200) == 200 \
                and script.get("contentType", "application/json") == "application/json":
            events = stream_events(stream_dialect, reply_body)
            if events is not None:
                self.send_stream(stream_dialect, events, script, stream_gate)
                return
        if key == ("GET", "/api/tags"):
            reply_body = with_pulled_models(reply_body)
        if "truncateAfter" in script:
            self.send_truncated(script.get("status", 200), reply_body, int(script["truncateAfter"]),
                                script.get("contentType", "application/json"))
            return
        self.send(script.get("status", 200), reply_body, script.get("contentType", "application/json"))

    def send_truncated(self, status, body, keep, content_type):
        data = body if isinstance(body, bytes) else body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        try:
            self.wfile.write(data[:keep])
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            pass
        self.close_connection = True

    def send_stream(self, dialect, events, script, gate):
        """Writes the events one by one as the service would, ending the body by closing the connection."""
        self.protocol_version = "HTTP/1.1"  # for chunked transfer, as the real services stream
        self.send_response(200)
        self.send_header("Content-Type", "application/x-ndjson" if dialect == "ollama" else "text/event-stream")
        self.send_header("Transfer-Encoding", "chunked")
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        drop_at = script.get("truncateAfter")
        end_at = script.get("endStreamAfter")
        budget = int(drop_at if drop_at is not None else end_at) if (drop_at, end_at) != (None, None) else None
        delay = script.get("streamDelayMs", 0) / 1000.0
        hold_after = script.get("holdStreamAfterPieces")
        try:
            for index, event in enumerate(events):
                data = event.encode("utf-8")
                if budget is not None:
                    data = data[:budget]
                    budget -= len(data)
                if data:
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(data), data))
                    self.wfile.flush()
                if budget is not None and budget <= 0:
                    break
                if hold_after is not None and index + 1 == hold_after and gate:
                    gate.wait(HOLD_LIMIT_SECONDS)
                elif delay:
                    time.sleep(delay)
            if drop_at is None:
                self.wfile.write(b"0\r\n\r\n")
                self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client stopped reading (a cancelled request)

    def send_pull(self, pull, raw_body):
        """Ollama's streamed pull: a manifest line, progress of two files, then the scripted ending."""
        try:
            request = json.loads(raw_body or b"{}")
        except ValueError:
            request = {}
        model = (request.get("model") or request.get("name") or "") if isinstance(request, dict) else ""
        total = int(pull.get("totalBytes", 3338801804))
        steps = max(1, int(pull.get("steps", 5)))
        delay = pull.get("stepDelayMs", 0) / 1000.0
        outcome = pull.get("outcome", "success")
        small, large = 567, total - 567
        large_digest, small_digest = "sha256:aa1b2c3d" + "0" * 56, "sha256:ee5f6a7b" + "0" * 56

        def progress(digest, size, done):
            return {"status": "pulling " + digest[7:19], "digest": digest, "total": size, "completed": done}

        lines = [{"status": "pulling manifest"}, progress(small_digest, small, small)]
        halfway = None
        for step in range(1, steps + 1):
            lines.append(progress(large_digest, large, large * step // steps))
            if halfway is None and step * 2 >= steps:
                halfway = len(lines)
        if outcome == "success":
            lines += [{"status": "verifying sha256 digest"}, {"status": "writing manifest"}, {"status": "success"}]
        elif outcome in ("error", "diskFull"):
            text = DISK_FULL_ERROR if outcome == "diskFull" else pull.get("error", "pull model manifest: file does "
                                                                                   "not exist")
            lines = lines[:halfway] + [{"error": text}]
        else:
            lines = lines[:halfway]

        self.protocol_version = "HTTP/1.1"
        self.send_response(200)
        self.send_header("Content-Type", "application/x-ndjson")
        self.send_header("Transfer-Encoding", "chunked")
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        try:
            for line in lines:
                data = (json.dumps(line) + "\n").encode("utf-8")
                self.wfile.write(b"%x\r\n%s\r\n" % (len(data), data))
                self.wfile.flush()
                if delay:
                    time.sleep(delay)
            if outcome == "drop":
                return  # no closing chunk: the connection just ends
            if outcome == "stall":
                deadline = time.monotonic() + HOLD_LIMIT_SECONDS
                while time.monotonic() < deadline:  # until the client hangs up
                    readable, _, _ = select.select([self.connection], [], [], 0.1)
                    if readable and not self.connection.recv(1, socket.MSG_PEEK):
                        break
                return
            if outcome == "success":
                with lock:
                    if model and model not in pulled:
                        pulled.append(model)
            self.wfile.write(b"0\r\n\r\n")
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client stopped the download

    do_GET = handle_any
    do_POST = handle_any


def main():
    parser = argparse.ArgumentParser(description="Scriptable model-service stand-in for Tembra's tests")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--ready-file")
    args = parser.parse_args()

    ThreadingHTTPServer.daemon_threads = True
    ThreadingHTTPServer.allow_reuse_address = True
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    port = server.server_address[1]
    print("listening on 127.0.0.1:%d" % port, flush=True)
    if args.ready_file:
        partial = args.ready_file + ".partial"
        with open(partial, "w") as ready:
            ready.write(str(port))
        os.replace(partial, args.ready_file)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
