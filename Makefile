# Quick start:
#   make run    build, copy the example decks missing from build/run/ there,
#               start zef1 there (decks you edited there are kept)
#   make test   build and run every test
#   make install PREFIX=DIR   the program into DIR/bin (default /usr/local)
BUILD  ?= build
JOBS   ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

.PHONY: all build run test install clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	mkdir -p $(BUILD)/run
	for f in examples/*; do [ -e "$(BUILD)/run/$${f##*/}" ] || cp -r "$$f" $(BUILD)/run/; done
	cd $(BUILD)/run && ../src/zef1

test: build
	@test -f $(BUILD)/CTestTestfile.cmake || { echo "make test: GoogleTest was not found when $(BUILD) was configured (Debian: libgtest-dev libgmock-dev); install it and remove $(BUILD)"; exit 1; }
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

install: build
	cmake --install $(BUILD) --prefix "$(PREFIX)"

clean:
	rm -rf $(BUILD)
