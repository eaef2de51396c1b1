-- wrk: adds one of 200 tracks to the signed-in user's playlist (an update once it is there).
-- The bearer token comes from BENCH_TOKEN.
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.headers["Authorization"] = "Bearer " .. os.getenv("BENCH_TOKEN")
counter = 0
request = function()
  counter = counter + 1
  local id = "bench-" .. (counter % 200)
  return wrk.format(nil, nil, nil, '{"track":{"id":"' .. id .. '","title":"Bench","artist":"Bench","audioUrl":"yt:' .. id .. '","durationSec":200,"source":"youtube"}}')
end
