# Orbelune: `make run` serves the site on port 8000, `make test` builds both builds and runs
# every test, `make dev` serves it and rebuilds and restarts on every saved change (`make dev
# APP=examples/hello` does the same for an app), `make new-app NAME=...` makes an app in apps/.
# All install whatever is missing first.

JOBS ?= $(shell nproc)
export NODE_PATH := /usr/share/nodejs
# Seconds that `make fuzz` gives each fuzz target.
FUZZ_SECONDS ?= 30
# The app `make dev` serves instead of the site (a folder, as in APP=apps/NAME), and the address
# it serves at (ADDRESS=:8080; ORBELUNE_ADDRESS says the same).
APP ?=
ADDRESS ?=
# ON turns compiler warnings into errors; `make test` (and so CI) sets it. Left unset, a build
# keeps whatever its folder was configured with.
WERROR ?=
werror_flag = $(if $(WERROR),-DORBELUNE_WERROR=$(WERROR))

.PHONY: all deps native browser build run dev new-app test unit e2e bench lighthouse format clean \
	asan unit-asan fuzz-build fuzz-regression fuzz lint checks package

all: build

deps:
	@scripts/deps

native: deps
	@cmake --preset native $(werror_flag) >/dev/null
	@cmake --build --preset native -j $(JOBS) -- --no-print-directory

browser: deps
	@cmake --preset browser $(werror_flag) >/dev/null
	@cmake --build --preset browser -j $(JOBS) -- --no-print-directory

build: native browser

run: build
	@scripts/run

# The Debian package, build/native/orbelune_<version>_<arch>.deb: the native build's programs
# with the release module in web/, as `cmake --install` would install them under /usr.
package: build
	@cd build/native && cpack -G DEB

dev: deps
	@JOBS=$(JOBS) APP=$(APP) $(if $(ADDRESS),ORBELUNE_ADDRESS=$(ADDRESS)) scripts/dev

new-app:
	@scripts/new-app "$(NAME)"

# Everything CI checks: both builds with warnings as errors, the unit tests plain and under
# ASan + UBSan, the end-to-end tests, every fuzz target over its corpus, and the lint. The
# checks run side by side once the builds are done; each one's output is shown in one piece.
# The fuzz run and the lint wait on nothing, so they yield the cores to the tests that start
# programs and wait for them.
test:
	@$(MAKE) --no-print-directory WERROR=ON build asan fuzz-build
	@$(MAKE) --no-print-directory -j 5 --output-sync=target checks

checks: unit unit-asan e2e fuzz-regression lint

unit:
	@ctest --preset native -j $(JOBS)

e2e:
	@cd tests/e2e && node --test --test-concurrency=$(shell [ $(JOBS) -gt 4 ] && echo 4 || echo 2)

# The unit tests under AddressSanitizer and UndefinedBehaviorSanitizer, in build/asan: the target
# unit_tests makes every unit test binary.
asan: deps
	@cmake --preset asan $(werror_flag) >/dev/null
	@cmake --build --preset asan --target unit_tests -j $(JOBS) -- --no-print-directory

unit-asan:
	@ctest --preset asan -j $(JOBS)

# The libFuzzer targets of tests/fuzz, built with clang in build/fuzz.
fuzz-build: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz --target fuzzers -j $(JOBS) -- --no-print-directory

# Each target over its seed corpus only: a regression run of a few seconds.
fuzz-regression:
	@nice ctest --preset fuzz -j $(JOBS)

# Each target for FUZZ_SECONDS (scripts/fuzz says where inputs and faults go).
fuzz: fuzz-build
	@FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/fuzz

# clang-tidy over the native build's compilation database, and the formatting check.
lint:
	@JOBS=$(JOBS) nice scripts/lint

bench: build
	@tests/bench/run

# Lighthouse's four scores for every route, as a first visit sees them.
lighthouse: build
	@node tests/lighthouse/run.js

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build staticsite web/app.wasm web/app-runtime.js
