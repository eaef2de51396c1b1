# Two commands set up a fresh Debian 12 machine: `make run` and `make test`.
SHELL := /bin/bash
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: deps ui build run test test-host test-ui test-e2e lint format bench release clean
.PHONY: cluster-test
.PHONY: install install-user package
PREFIX ?= /usr/local

deps:
	@bash scripts/install-deps.sh

# The UI's settings profile: local (emulator, demo project, local services) for run and test;
# package and release build the release profile, which refuses local sign-in settings.
UI_PROFILE ?= local
package release: UI_PROFILE = release

ui: deps
	@bash scripts/build-ui.sh $(UI_PROFILE)

build: ui
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@bash scripts/run.sh

lint: deps
	@bash scripts/lint.sh

test: build lint
	@bash scripts/test.sh

# Parts of `make test`: the host's C++ suites (and the shared library's) without the end-to-end
# ones; the UI's unit and browser suites; the end-to-end suites, which drive the real window.
test-host: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) -L '^host$$'

test-ui: build
	@BUILD_DIR=$(BUILD_DIR) bash scripts/tests.d/10-ui-unit.sh
	@BUILD_DIR=$(BUILD_DIR) bash scripts/tests.d/15-ui-browser.sh

test-e2e: build
	@if [ -n "$$DISPLAY" ]; then ctest --test-dir $(BUILD_DIR) --output-on-failure -L '^e2e$$'; \
	  else xvfb-run -a -s "-screen 0 1920x1080x24" \
	    ctest --test-dir $(BUILD_DIR) --output-on-failure -L '^e2e$$'; fi

# Rewrites the C++ sources in clang-format's style (`make lint` checks it) and applies eslint's
# fixes to the UI.
format: deps
	@bash scripts/lint.sh --fix

# Several service instances behind HAProxy over a PostgreSQL primary and standby, with
# uploads in Swift's S3 API, all on loopback; one instance is killed under load (see
# services/README.md, "Scaling past one machine"). Installs the cluster's packages first.
cluster-test: build
	@bash scripts/cluster/test.sh

bench: build
	@bash scripts/bench.sh

release: build
	@bash scripts/release.sh

# Installs the programs, menu entry, metadata, icons and demo media under PREFIX; the media is
# rendered first, as the user; sudo only for the copy, and only when PREFIX is not writable.
install: build
	cmake --build $(BUILD_DIR) --target kavun_catalogue_media
	@sudo=""; mkdir -p "$(PREFIX)" 2>/dev/null; [ -w "$(PREFIX)" ] || sudo=sudo; \
	  $$sudo cmake --install $(BUILD_DIR) --prefix "$(PREFIX)" && \
	  { $$sudo update-desktop-database -q "$(PREFIX)/share/applications" 2>/dev/null || true; }

install-user:
	@$(MAKE) --no-print-directory install PREFIX="$(HOME)/.local"

# The Debian package in $(BUILD_DIR)/package/, checked by lintian.
package: build
	cmake --build $(BUILD_DIR) --target kavun_catalogue_media
	rm -f $(BUILD_DIR)/package/*.deb
	cd $(BUILD_DIR) && cpack -G DEB
	lintian --fail-on error $(BUILD_DIR)/package/kavun-music_*.deb

# Coverage-guided fuzzing of the parsers of outside input, in its own clang build (build-fuzz/);
# not part of `make test` (see fuzz/README.md).
FUZZ_SECONDS ?= 20
# A long seeded walk of what a person does with the player in the real window; a fresh seed
# each run unless KAVUN_SIM_SEED is given, printed to replay.
SOAK_STEPS ?= 3000
.PHONY: soak
soak: build
	@KAVUN_SIM_STEPS=$(SOAK_STEPS) KAVUN_SIM_SEED=$${KAVUN_SIM_SEED:-$$(date +%s)} \
	  BUILD_DIR=$(BUILD_DIR) bash scripts/soak.sh

.PHONY: fuzz
fuzz: deps
	@FUZZ_SECONDS=$(FUZZ_SECONDS) bash scripts/fuzz.sh

clean:
	rm -rf $(BUILD_DIR) out
