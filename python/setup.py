"""Builds the compiled module _zef1 with the project's own CMake build (the
engine and everything under it), then packages it with the pure-Python
files.  Offline, from the distribution's packages:

    pip install --no-build-isolation .
"""

import os
import pathlib
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = pathlib.Path(__file__).resolve().parent.parent


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        package = pathlib.Path(self.get_ext_fullpath(ext.name)).resolve().parent.parent
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        jobs = os.environ.get("JOBS", str(os.cpu_count() or 2))
        subprocess.run(
            [
                "cmake", "-S", str(SOURCE), "-B", str(build),
                "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                "-DCMAKE_POSITION_INDEPENDENT_CODE=ON", "-DZEF_STATIC=OFF",
                "-DZEF_BUILD_TESTS=OFF", "-DZEF_BUILD_BENCH=OFF", "-DZEF_WERROR=OFF",
                f"-DPython3_EXECUTABLE={sys.executable}",
                f"-DZEF_PYTHON_PACKAGE_DIR={package}",
            ],
            check=True,
        )
        subprocess.run(["cmake", "--build", str(build), "--target", "_zef1", "-j", jobs], check=True)


setup(ext_modules=[CMakeExtension("zef1._zef1")], cmdclass={"build_ext": CMakeBuild})
