# scoreboard tests
