# Orbelune: `make run` serves the site on port 8000, `make test` builds both builds and runs
# every test, `make dev` serves it and rebuilds and restarts on every saved change. All install
# whatever is missing first.

JOBS ?= $(shell nproc)
export NODE_PATH := /usr/share/nodejs

.PHONY: all deps native browser build run dev test unit e2e bench lighthouse format clean

all: build

deps:
	@scripts/deps

native: deps
	@cmake --preset native >/dev/null
	@cmake --build --preset native -j $(JOBS) -- --no-print-directory

browser: deps
	@cmake --preset browser >/dev/null
	@cmake --build --preset browser -j $(JOBS) -- --no-print-directory

build: native browser

run: build
	@scripts/run

dev: deps
	@JOBS=$(JOBS) scripts/dev

test: build
	@$(MAKE) --no-print-directory unit e2e

unit:
	@cd build/native && ctest --output-on-failure -j $(JOBS)

e2e:
	@cd tests/e2e && node --test --test-concurrency=$(shell [ $(JOBS) -gt 4 ] && echo 4 || echo 2)

bench: build
	@tests/bench/run

# Lighthouse's four scores for every route, as a first visit sees them.
lighthouse: build
	@node tests/lighthouse/run.js

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build staticsite web/app.wasm web/app-runtime.js
