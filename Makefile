# For engine-testing frameworks and everyone who prefers make: `make -j EXE=NAME CXX=COMPILER`
# builds a Release engine with CMake and puts it at $(EXE) (default ./orvanti); `./$(EXE) bench`
# then ends with the line "Bench: NODES nodes NPS nps". The CMake build lives in build-make/,
# one folder per compiler, so changing CXX never reuses another compiler's cache.
EXE ?= orvanti
CXX ?= g++
BUILD_DIR ?= build-make/$(notdir $(firstword $(CXX)))

.PHONY: all clean

all:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=$(CXX) -DBUILD_TESTING=OFF
	+cmake --build $(BUILD_DIR) --target orvanti
	@mkdir -p $(dir $(EXE))
	cp $(BUILD_DIR)/orvanti $(EXE)

clean:
	rm -rf build-make
