# Quick start:
#   make run    build, copy the example decks into build/run/, start zef1 there
#   make test   build and run every test
BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	mkdir -p $(BUILD)/run
	cp -r examples/. $(BUILD)/run/
	cd $(BUILD)/run && ../src/zef1

test: build
	@test -f $(BUILD)/CTestTestfile.cmake || { echo "make test: GoogleTest was not found when $(BUILD) was configured (Debian: libgtest-dev libgmock-dev); install it and remove $(BUILD)"; exit 1; }
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
