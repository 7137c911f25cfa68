#!/usr/bin/env bash
# Starts the scriptable model-service stand-in by hand, e.g. on Ollama's port to try the app against it:
#   tests/support/run-model-server.sh 11434
#   curl -s -X POST 127.0.0.1:11434/__control/reply \
#        -d '{"method":"POST","path":"/api/chat","body":"{\"message\":{\"content\":\"{}\"}}"}'
# Stop it with Ctrl-C.
set -euo pipefail
exec python3 "$(dirname "$0")/model_server.py" --port "${1:-11434}"
