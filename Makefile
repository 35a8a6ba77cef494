# Entry points for a fresh Debian machine: `make test`, `make run` and
# `make run-tempolin`.
BUILD_TEST  ?= build/test
BUILD_REL   ?= build/release
BUILD_RUN   ?= build/run
ARGS        ?=
JOBS        ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps test build bench run run-tempolin run-editor install deb clean

all: build

deps:
	@bash scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_TEST) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKL_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD_TEST) -j $(JOBS)

test: build
	cd $(BUILD_TEST) && ctest --output-on-failure -j $(JOBS) --timeout 900

bench: deps
	cmake -S . -B $(BUILD_REL) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKL_SANITIZE=OFF -DKL_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD_REL) -j $(JOBS)
	@for b in $(BUILD_REL)/bench/bench_*; do [ -x "$$b" ] && { echo "== $$b"; "$$b"; }; done

# The programs `make run`, `make run-tempolin` and `make run-editor` start
# are those of the tree `make test` built, when there is one: nothing is
# built a second time, and they run with the sanitizers' checks (a memory
# fault stops them with a report; leaks, and the web engine's frees of
# another size than it allocated, are not reported).
# Without a test tree they are built alone without sanitizers, in
# $(BUILD_RUN); BUILD_PROGRAMS=$(BUILD_RUN) chooses that tree anyway.
BUILD_PROGRAMS ?= $(if $(wildcard $(BUILD_TEST)/build.ninja),$(BUILD_TEST),$(BUILD_RUN))
RUN_ENV = ASAN_OPTIONS="$${ASAN_OPTIONS:-detect_leaks=0:new_delete_type_mismatch=0}"

# Builds Kinlore II and starts it; ARGS=... names files or packages to open
# (quote names with blanks: ARGS='"My Tree.ged"'), none opens the sample
# database. The script reads ARGS from the environment, so the names reach
# it as typed. Configured once; the build re-configures by itself when a
# CMake file changes.
export ARGS KL_XVFB
run: deps $(BUILD_PROGRAMS)/build.ninja
	cmake --build $(BUILD_PROGRAMS) -j $(JOBS) --target kinlore
	@$(RUN_ENV) bash scripts/run-kinlore $(BUILD_PROGRAMS)/bin/kinlore

$(BUILD_RUN)/build.ninja:
	cmake -S . -B $(BUILD_RUN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKL_SANITIZE=OFF -DKL_TESTS=OFF $(CMAKE_FLAGS)

# Builds Tempolin, the date calculator, and starts it.
run-tempolin: deps $(BUILD_PROGRAMS)/build.ninja
	cmake --build $(BUILD_PROGRAMS) -j $(JOBS) --target tempolin
	@$(RUN_ENV) bash scripts/run-tempolin $(BUILD_PROGRAMS)/bin/tempolin $(ARGS)

# Builds Kinlore Editor and starts it; ARGS=... names packages to open, none
# opens the System library's Default Format.
run-editor: deps $(BUILD_PROGRAMS)/build.ninja
	cmake --build $(BUILD_PROGRAMS) -j $(JOBS) --target kinlore-editor
	@$(RUN_ENV) bash scripts/run-editor $(BUILD_PROGRAMS)/bin/kinlore-editor $(ARGS)

# Builds the three programs without sanitizers (in the tree of `make run`)
# and installs them under PREFIX; DESTDIR=folder stages the install there.
PREFIX  ?= /usr/local
DESTDIR ?=
install: deps $(BUILD_RUN)/build.ninja
	cmake --build $(BUILD_RUN) -j $(JOBS) --target kinlore kinlore-editor tempolin
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_RUN) --prefix "$(PREFIX)" --strip

# The same programs as a Debian package: $(BUILD_RUN)/kinlore_<version>_<arch>.deb,
# for `apt install ./kinlore_*.deb`.
deb: deps $(BUILD_RUN)/build.ninja
	cmake --build $(BUILD_RUN) -j $(JOBS) --target kinlore kinlore-editor tempolin
	cd $(BUILD_RUN) && cpack -G DEB

clean:
	rm -rf build
