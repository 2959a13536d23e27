# A loopback HTTPS mock of the two training services and of the game's sign-in helper, with the
# routes the web client's own tests ask for. It never binds a socket itself: it takes over listening
# sockets that the test opened on 127.0.0.1 (two HTTPS, one plain HTTP), so it serves loopback only.
#
# usage: service_mock.py FOLDER HTTPS_FD OTHER_FD HTTP_FD CERT KEY
#
# FOLDER/state.json (written by the test, read again for every request) says what the services hold:
#   "intervals": {"key", "athlete", "athleteReply", "events", "downloads": {event id: text},
#                 "uploadReply"}
#   "plan":      {"access": [tokens taken], "profile", "workouts", "locationName", "location"
#                 (with "{id}" for the upload's number), "pollsBeforeDone", "firstWorkout"}
#   "helper":    {"settings", "codes": {code: token reply}, "refresh": {refresh token: token reply}}
#   "answers":   {"METHOD /path": an answer} that stands in for whatever the route would say:
#                {"status", "headers": [[name, value]], "body" or "bodyB64", "mode"}, where mode is
#                "endless" (no length, bytes until the client stops reading), "declared" (a
#                Content-Length of "length" and the body) or "trickle" (the first "first" bytes,
#                a pause of "seconds", then the rest) or "late" (all of it after "seconds").
# Every request is written to FOLDER/record.jsonl (port, tls, method, path, headers as sent, body in
# Base64, a multipart form's parts read by python's email parser, a JSON body read by python's json)
# before any byte of the answer goes out, and a line "METHOD path status" to FOLDER/log. Every
# connection a port accepts is a line "PORT" in FOLDER/connections, written before its first
# request is read; an "endless" body ends with a line {"path", "bytes"} in FOLDER/sent.jsonl, the
# bytes written before the client stopped reading.
import base64
import email.parser
import email.policy
import json
import os
import re
import socket
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

folder = sys.argv[1]
https_fd, other_fd, http_fd = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
cert, key = sys.argv[5], sys.argv[6]
lock = threading.Lock()
counters = {"upload": 0, "activity": 0}
bearers = []
polls = {}


def state():
    try:
        with open(os.path.join(folder, "state.json")) as f:
            return json.load(f)
    except FileNotFoundError:
        return {}


def answer(status, body=b"", headers=(), **more):
    if isinstance(body, str):
        body = body.encode()
    return dict(status=status, body=body, headers=list(headers), **more)


def json_answer(status, value, headers=()):
    return answer(status, json.dumps(value).encode(),
                  [("Content-Type", "application/json")] + list(headers))


def scripted(spec):
    body = base64.b64decode(spec["bodyB64"]) if "bodyB64" in spec else spec.get("body", "").encode()
    body = body.replace(b"{bearers}", " ".join(bearers).encode())
    extra = {k: v for k, v in spec.items()
             if k not in ("status", "headers", "body", "bodyB64", "untaken401")}
    return answer(spec.get("status", 200), body, [tuple(h) for h in spec.get("headers", [])], **extra)


def form_parts(content_type, body):
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: " + content_type.encode() + b"\r\n\r\n" + body)
    parts = []
    for part in message.iter_parts():
        parts.append({
            "name": part.get_param("name", header="content-disposition"),
            "filename": part.get_filename(),
            "type": part.get_content_type(),
            "data": base64.b64encode(part.get_payload(decode=True) or b"").decode(),
        })
    return {"parts": parts, "defects": len(message.defects)}


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def setup(self):
        with lock, open(os.path.join(folder, "connections"), "a") as f:
            f.write("%d\n" % self.server.server_address[1])
        super().setup()

    def do_GET(self):
        self.serve("GET")

    def do_POST(self):
        self.serve("POST")

    def do_PUT(self):
        self.serve("PUT")

    def do_DELETE(self):
        self.serve("DELETE")

    def serve(self, method):
        body = b""
        if "Content-Length" in self.headers:
            body = self.rfile.read(int(self.headers["Content-Length"]))
        entry = {
            "port": self.server.server_address[1],
            "tls": isinstance(self.connection, ssl.SSLSocket),
            "method": method,
            "path": self.path,
            "headers": [[name, value] for name, value in self.headers.items()],
            "body": base64.b64encode(body).decode(),
        }
        content_type = self.headers.get("Content-Type", "")
        if content_type.startswith("multipart/form-data"):
            entry["form"] = form_parts(content_type, body)
        elif content_type == "application/json":
            try:
                entry["json"] = json.loads(body)
            except ValueError:
                pass
        self.entry = entry
        with lock:
            reply = self.route(method, body, state())
            with open(os.path.join(folder, "record.jsonl"), "a") as f:
                f.write(json.dumps(entry) + "\n")
            with open(os.path.join(folder, "log"), "a") as f:
                f.write("%s %s %d\n" % (method, self.path, reply["status"]))
        self.send(reply)

    def send(self, reply):
        body = reply["body"]
        mode = reply.get("mode")
        if mode == "late":
            time.sleep(reply["seconds"])
        self.send_response(reply["status"])
        for name, value in reply["headers"]:
            self.send_header(name, value)
        try:
            if mode == "endless":  # ends only when the client stops reading, or after 1 GiB
                self.end_headers()
                chunk = b"x" * 65536
                sent = 0
                try:
                    for _ in range(16384):
                        self.wfile.write(chunk)
                        sent += len(chunk)
                finally:
                    with lock, open(os.path.join(folder, "sent.jsonl"), "a") as f:
                        f.write(json.dumps({"path": self.path, "bytes": sent}) + "\n")
            elif mode == "declared":
                self.send_header("Content-Length", str(reply["length"]))
                self.end_headers()
                self.wfile.write(body)
            elif mode == "trickle":
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                first = reply.get("first", 1)
                self.wfile.write(body[:first])
                self.wfile.flush()
                time.sleep(reply.get("seconds", 10))
                self.wfile.write(body[first:])
            elif mode == "unsized":  # the body ends when the connection closes
                self.end_headers()
                self.wfile.write(body)
            else:
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
        except OSError:
            pass  # the client stopped reading

    def route(self, method, body, st):
        path, _, query = self.path.partition("?")
        answers = st.get("answers", {})
        authorization = self.headers.get("Authorization", "")
        if authorization.startswith("Bearer ") and authorization[7:] not in bearers:
            bearers.append(authorization[7:])
        if method + " " + path in answers:
            spec = answers[method + " " + path]
            if spec.get("untaken401") and not self.bearer_taken(st.get("plan", {})):
                return json_answer(401, {"Message": "Authorization has been denied for this request."})
            return scripted(spec)
        if path.startswith("/api/v1/athlete/"):
            return self.intervals(method, path[len("/api/v1/athlete/"):], query, st.get("intervals", {}))
        if re.match(r"/v[123]/", path):
            return self.plan(method, path, st.get("plan", {}))
        if path == "/helper":
            return self.helper(method, body, st.get("helper", {}))
        if path == "/oauth/deauthorize" and method == "POST":
            if self.bearer_taken(st.get("plan", {})):
                return answer(200)
            return answer(401)
        return self.web_client(method, path, body)

    def intervals(self, method, rest, query, service):
        wanted = "Basic " + base64.b64encode(("API_KEY:" + service.get("key", "")).encode()).decode()
        if self.headers.get("Authorization") != wanted:
            return json_answer(401, {"status": 401, "error": "Unauthorized"})
        athlete, _, sub = rest.partition("/")
        if athlete != service.get("athlete"):
            return json_answer(404, {"status": 404, "error": "Not Found"})
        asked = urllib.parse.parse_qs(query, keep_blank_values=True)
        if method == "GET" and sub == "":
            return json_answer(200, service.get("athleteReply", {}))
        if method == "GET" and sub == "events":
            if asked.get("category") != ["WORKOUT"] or asked.get("ext") != ["zwo"]:
                return json_answer(400, {"error": "category and ext expected"})
            return json_answer(200, service.get("events", []))
        found = re.fullmatch(r"events/([0-9]+)/download\.zwo", sub)
        if method == "GET" and found:
            text = service.get("downloads", {}).get(found.group(1))
            if text is None:
                return json_answer(404, {"error": "Not Found"})
            return answer(200, text, [("Content-Type", "application/xml")])
        if method == "POST" and sub == "activities":
            parts = self.entry.get("form", {}).get("parts", [])
            if len(parts) != 1 or parts[0]["name"] != "file":
                return json_answer(422, {"error": "one part named file expected"})
            counters["activity"] += 1
            return json_answer(200, service.get("uploadReply",
                                                {"icu_athlete_id": athlete,
                                                 "id": "a%d" % counters["activity"]}))
        return json_answer(404, {"error": "Not Found"})

    def bearer_taken(self, plan):
        return self.headers.get("Authorization") in ["Bearer " + t for t in plan.get("access", [])]

    def plan(self, method, path, plan):
        if not self.bearer_taken(plan):
            return json_answer(401, {"Message": "Authorization has been denied for this request."})
        if method == "GET" and path == "/v1/athlete/profile":
            return json_answer(200, plan.get("profile", {}))
        if method == "GET" and re.fullmatch(r"/v2/workouts/[^/]+/[^/]+", path):
            return json_answer(200, plan.get("workouts", []))
        if method == "POST" and path == "/v3/file":
            counters["upload"] += 1
            number = counters["upload"]
            polls[number] = 0
            location = plan.get("location", "/v3/status/{id}").replace("{id}", str(number))
            return json_answer(202, {"Completed": False, "Status": "Processing"},
                               [(plan.get("locationName", "Location"), location)])
        found = re.fullmatch(r"/v3/status/([0-9]+)", path)
        if method == "GET" and found and int(found.group(1)) in polls:
            number = int(found.group(1))
            polls[number] += 1
            if polls[number] <= plan.get("pollsBeforeDone", 1):
                return json_answer(200, {"Completed": False, "Status": "Processing"})
            return json_answer(200, {"Completed": True, "Status": "Success",
                                     "WorkoutIds": [plan.get("firstWorkout", 9000) + number]})
        return json_answer(404, {"Message": "No HTTP resource was found that matches the request URI."})

    def helper(self, method, body, helper):
        if method == "GET":
            return json_answer(200, helper.get("settings", {}))
        try:
            asked = json.loads(body)
        except ValueError:
            return json_answer(400, {"from": "helper", "message": "that isn't JSON"})
        if asked.get("action") == "code":
            tokens = helper.get("codes", {}).get(asked.get("code"))
        elif asked.get("action") == "refresh":
            tokens = helper.get("refresh", {}).get(asked.get("refresh_token"))
        else:
            return json_answer(400, {"from": "helper", "message": "no such action"})
        if tokens is None:
            return json_answer(400, {"from": "trainingpeaks", "message": "invalid_grant"})
        return json_answer(200, tokens)

    def web_client(self, method, path, body):
        parts = path.strip("/").split("/")
        if parts[0] == "ok":
            return answer(200, b"hello")
        if parts[0] == "size":
            return answer(200, b"x" * int(parts[1]))
        if parts[0] == "stream":
            return answer(200, b"y" * int(parts[1]), mode="unsized")
        if parts[0] == "to-plain":
            return answer(302, headers=[("Location", "http://127.0.0.1:%d/ok" % plain_port)])
        if parts[0] == "chain":
            n = int(parts[1])
            if n == 0:
                return answer(200, b"end")
            return answer(302, headers=[("Location", "/chain/%d" % (n - 1))])
        if parts[0] == "cookie":
            return answer(302, headers=[("Set-Cookie", "session=secret; Path=/"), ("Location", "/echo")])
        if parts[0] == "echo":
            text = "%s\n%s\n%s\n" % (method, self.headers.get("X-Test", ""), self.headers.get("Cookie", ""))
            return answer(200, text.encode() + body)
        if parts[0] == "expect":  # refuses a request that asks before sending its body
            if "Expect" in self.headers:
                return answer(417, b"expectation failed")
            return answer(200, b"took %d" % len(body))
        if parts[0] == "trickle":  # the headers and a first part of the body, then a long pause
            return answer(200, b"abcdefghij", mode="trickle", first=3, seconds=20)
        if parts[0] == "slow":
            return answer(200, b"late", mode="late", seconds=20)
        return answer(404, b"no such page")


def serve(fd, tls):
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler, bind_and_activate=False)
    server.socket.close()
    sock = socket.socket(fileno=fd)
    if tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        sock = context.wrap_socket(sock, server_side=True)
    server.socket = sock
    server.server_address = sock.getsockname()
    server.daemon_threads = True
    server.serve_forever()


plain_port = socket.socket(fileno=socket.dup(http_fd)).getsockname()[1]
threading.Thread(target=serve, args=(http_fd, False), daemon=True).start()
threading.Thread(target=serve, args=(other_fd, True), daemon=True).start()
serve(https_fd, True)
