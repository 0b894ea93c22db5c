#!/usr/bin/env bash
# The render benchmark's scene (bench/render.cpp: a ground strip and 2000 lit boxes in five
# colours along a 300 m track, fog, a gradient sky, the follow camera, 540x960) drawn by this
# game's renderer and by Godot 3 (Debian's godot3), interleaved so both see the same load on a
# shared machine: ROUNDS rounds (default 5) of one run each. Each run prints its mean frame time
# for the scene; the last line gives the median of the per-round ratios (ours over Godot's).
# Fails nothing: without godot3 it says so and stops.
#
#   bench/against_godot.sh BUILD_DIR [ROUNDS]
set -u
build="${1:-build}"
rounds="${2:-5}"
ours="$build/bench/bench_render"
if ! command -v godot3 >/dev/null; then
  echo "against_godot: godot3 is not installed (Debian's godot3 package); nothing compared"
  exit 0
fi
if [ ! -x "$ours" ]; then
  echo "against_godot: $ours is not built; nothing compared"
  exit 0
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The same scene as a Godot project: built in code, timed over 120 frames after 30 to settle.
mkdir -p "$tmp/project"
cat >"$tmp/project/project.godot" <<'EOF'
config_version=4
[application]
run/main_scene="res://main.tscn"
[display]
window/size/width=540
window/size/height=960
window/vsync/use_vsync=false
[rendering]
quality/driver/driver_name="GLES3"
environment/default_clear_color=Color(0.5, 0.6, 0.66, 1)
EOF
cat >"$tmp/project/main.tscn" <<'EOF'
[gd_scene load_steps=2 format=2]
[ext_resource path="res://main.gd" type="Script" id=1]
[node name="Main" type="Spatial"]
script = ExtResource( 1 )
EOF
cat >"$tmp/project/main.gd" <<'EOF'
extends Spatial

const SETTLE = 30
const FRAMES = 120
var frame = 0
var start = 0

func _ready():
	var rng = RandomNumberGenerator.new()
	rng.seed = 7
	var colors = [Color8(0x8B, 0x5A, 0x2B), Color8(0x3E, 0x8E, 0x41), Color8(0xC0, 0x39, 0x2B), Color8(0x7F, 0x8C, 0x8D), Color8(0xF1, 0xC4, 0x0F)]
	var materials = []
	for c in colors:
		var m = SpatialMaterial.new()
		m.albedo_color = c
		materials.append(m)
	var cube = CubeMesh.new()
	cube.size = Vector3(1, 1, 1)
	for i in range(2000):
		var size = Vector3(rng.randf_range(0.3, 2.0), rng.randf_range(0.3, 3.0), rng.randf_range(0.3, 2.0))
		var b = MeshInstance.new()
		b.mesh = cube
		b.material_override = materials[i % materials.size()]
		b.transform = Transform(Basis(Vector3.UP, deg2rad(rng.randf_range(0.0, 90.0))).scaled(size), Vector3(rng.randf_range(-6.0, 6.0), size.y * 0.5, rng.randf_range(0.0, 300.0)))
		b.cast_shadow = GeometryInstance.SHADOW_CASTING_SETTING_OFF
		add_child(b)
	var ground = MeshInstance.new()
	var plane = PlaneMesh.new()
	plane.size = Vector2(12, 400)
	ground.mesh = plane
	var gm = SpatialMaterial.new()
	gm.albedo_color = Color8(0x8F, 0xB4, 0x6A)
	ground.material_override = gm
	ground.translation = Vector3(0, 0, 150)
	add_child(ground)
	var light = DirectionalLight.new()
	light.rotation_degrees = Vector3(-50, 150, 0)
	add_child(light)
	var env = Environment.new()
	env.background_mode = Environment.BG_SKY
	var sky = ProceduralSky.new()
	sky.sky_top_color = Color8(0x3A, 0x7B, 0xD5)
	sky.sky_horizon_color = Color8(0xBF, 0xE3, 0xF2)
	sky.ground_bottom_color = Color8(0x7F, 0x9C, 0xA8)
	sky.ground_horizon_color = Color8(0xBF, 0xE3, 0xF2)
	env.background_sky = sky
	env.fog_enabled = true
	env.fog_depth_begin = 30
	env.fog_depth_end = 90
	var we = WorldEnvironment.new()
	we.environment = env
	add_child(we)
	var cam = Camera.new()
	cam.fov = 51.1
	cam.keep_aspect = Camera.KEEP_HEIGHT
	# Above and behind the runner, looking down the track (+z), 35 degrees down.
	cam.transform = Transform(Basis(Vector3.UP, PI) * Basis(Vector3.RIGHT, deg2rad(-35)), Vector3(0, 11.56, -6.82))
	add_child(cam)
	cam.current = true

func _process(_delta):
	frame += 1
	if frame == SETTLE:
		start = OS.get_ticks_usec()
	elif frame == SETTLE + FRAMES:
		var ms = (OS.get_ticks_usec() - start) / 1000.0 / FRAMES
		print("godot scene_ms %.3f" % ms)
		get_tree().quit()
EOF

godot_run() {
  local cmd=(godot3 --path "$tmp/project" --resolution 540x960 --audio-driver Dummy)
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1080x1920x24" "${cmd[@]}" 2>/dev/null
  else
    "${cmd[@]}" 2>/dev/null
  fi
}
ours_run() {
  SDL_VIDEODRIVER=offscreen "$ours" --benchmark_filter=BM_SceneOverEmpty --benchmark_format=json 2>/dev/null |
    python3 -c 'import json,sys; print("%.3f" % json.load(sys.stdin)["benchmarks"][0]["scene_ms"])'
}

ratios=()
for ((i = 1; i <= rounds; i++)); do
  a=$(ours_run)
  g=$(godot_run | sed -n 's/^godot scene_ms \([0-9.]*\)$/\1/p' | tail -1)
  if [ -z "$a" ] || [ -z "$g" ]; then
    echo "round $i: a run printed no figure (ours '${a}', godot '${g}')"
    continue
  fi
  r=$(awk -v a="$a" -v g="$g" 'BEGIN { printf "%.3f", a / g }')
  ratios+=("$r")
  echo "round $i: ours $a ms, godot3 $g ms a frame of the scene: $r of its frame time"
done
if [ ${#ratios[@]} -eq 0 ]; then
  echo "against_godot: no round gave both figures"
  exit 0
fi
median=$(printf '%s\n' "${ratios[@]}" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
echo "against_godot: median ${median} of godot3's frame time over ${#ratios[@]} rounds (min $(printf '%s\n' "${ratios[@]}" | sort -n | head -1), max $(printf '%s\n' "${ratios[@]}" | sort -n | tail -1))"
