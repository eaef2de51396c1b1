# Two commands set up a fresh Debian 12 machine: `make run` and `make test`.
SHELL := /bin/bash
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: deps ui build run test test-host test-ui test-e2e lint format bench release clean

deps:
	@bash scripts/install-deps.sh

ui: deps
	@bash scripts/build-ui.sh

build: ui
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@bash scripts/run.sh

lint: deps
	@bash scripts/lint.sh

test: build lint
	@bash scripts/test.sh

bench: build
	@bash scripts/bench.sh

release: build
	@bash scripts/release.sh

clean:
	rm -rf $(BUILD_DIR) out
