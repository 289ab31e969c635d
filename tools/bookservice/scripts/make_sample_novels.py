#!/usr/bin/env python3
"""Writes the reader's sample novels into the stand-in's data folder:
10003, a long novel of 320 chapters, and 10004, a short one of 8 chapters.
The prose is our own, put together from the sentences below in a fixed
order (a seeded generator), so every run writes the same files. It also
writes the books of the VIP free list (vip/freebook.json) under vip/novels/,
two short chapters each, from the lines in VIP_CHAPTERS.

    tools/bookservice/scripts/make_sample_novels.py [DATA_FOLDER]
"""
import json
import os
import random
import sys

SENTENCES = [
    "河湾里的灯坊开了三代，门口那盏铜灯从来没有熄过。",
    "阿岚每天天不亮就起来擦灯罩，一共四十九只，一只也不能漏。",
    "父亲说，灯罩上只要留下一个指印，夜里的光就会弯。",
    "镇上的人都说灯坊的光能照到对岸，可谁也没有真的去量过。",
    "那年春天，河水涨得特别早，码头的石阶淹到了第七级。",
    "外乡来的货船在雾里迷了路，是灯坊的光把它们引回了湾里。",
    "船老大送来一筐新茶，说什么也不肯收钱。",
    "阿岚把茶晒在屋顶上，满屋子都是青草一样的香气。",
    "傍晚的时候，她坐在门槛上剥豆子，看着渡船一趟一趟地来回。",
    "隔壁的木匠在刨一块桐木，刨花卷成小小的筒，落了一地。",
    "他说要给灯坊做一扇新门，旧的那扇已经关不严了。",
    "风从门缝里钻进来，吹得灯芯忽明忽暗。",
    "祖母留下一本账簿，上面记的不是钱，而是每一夜点灯的时辰。",
    "阿岚一页一页地翻，发现有一夜的记录被人撕掉了。",
    "她去问父亲，父亲只是摇头，说那一夜的事不提也罢。",
    "镇口的老槐树下，说书人正讲到一半，围着的孩子们屏住了呼吸。",
    "雨下了整整三天，街上的青石板亮得能照出人影。",
    "灯油快用完了，去城里买油的人却迟迟没有回来。",
    "阿岚把最后半罐油分成了两份，一份点灯，一份留着应急。",
    "夜深了，河面上传来一声长长的汽笛，又很快被风吹散。",
    "第二天一早，有人在码头上捡到一只漂来的灯笼，纸上写着陌生的名字。",
    "她把灯笼挂在屋檐下，想着也许有人会来认领。",
    "三天过去，没有人来，灯笼上的字却被雨水洗得越来越淡。",
    "木匠的儿子从省城回来了，带回一箱子书和一脑袋新鲜的念头。",
    "他说城里已经通了电，一拉绳子，整条街都亮了。",
    "父亲听了半天没说话，起身去后院劈了一下午的柴。",
    "阿岚知道，父亲是怕灯坊有一天会没人需要。",
    "可是每到起雾的晚上，码头上总有人抬头找那盏铜灯。",
    "集市上卖糖人的老头捏了一只小船送给她，船头还挑着一盏灯。",
    "她把小船放在窗台上，早上的太阳照进来，糖人亮晶晶的。",
    "秋天的河水清得见底，能看见石缝里游来游去的小鱼。",
    "渡口的摆渡人换了新的竹篙，撑起船来比从前轻快了许多。",
    "学堂里传出读书声，一句一句，像是在数河边的石头。",
    "阿岚替母亲去庙里还愿，回来的路上遇见了一队挑盐的脚夫。",
    "脚夫们歇在灯坊门口，讨了一碗水，说起山那边的新路。",
    "听说新路修好以后，从城里到湾里只要半天工夫。",
    "她心里一动，想着也许能去城里看看那些不用点油的灯。",
    "夜里她做了一个梦，梦见满河的灯都漂了起来，一直漂到天上。",
    "醒来的时候，窗外正在下霜，屋顶白了一片。",
    "父亲已经在擦灯罩了，动作很慢，像是在跟它们说话。",
    "冬至那天，全镇的人都来灯坊借火，回家去点自家的灶。",
    "这是湾里的老规矩，据说借了灯坊的火，来年就不会迷路。",
    "阿岚站在门口，一盏一盏地把火递出去，手被烤得通红。",
    "最后来的是一个小女孩，她没有带灯，只捧着一只空碗。",
    "阿岚在碗里放了一截蜡烛，点着了，小女孩笑着跑进了夜色里。",
    "过了年，木匠的儿子真的在镇上开了一间电料铺。",
    "铺子门口挂着一只玻璃灯泡，白天也亮着，引得人们围着看。",
    "父亲去看了一回，回来以后在账簿上写下了一行字。",
    "阿岚偷偷翻开，上面写着：灯换了，光还是那个光。",
    "河水一年一年地流，灯坊的门换了三次，铜灯始终挂在原处。",
    "有一年发大水，半个镇子都泡在水里，只有灯坊那一片还亮着。",
    "人们划着木盆，循着光找到了高处，没有一个人走散。",
    "后来有人在灯坊旁边立了一块石碑，上面什么字也没有刻。",
    "阿岚说，不刻字也好，光照到哪里，哪里就是它的字。",
    "春天又来了，柳树抽出新芽，燕子在屋檐下重新搭窝。",
    "她把祖母的账簿誊了一份，把那一页空白也原样留着。",
    "也许有一天，会有人来把那一夜的故事补上。",
    "码头上新来了一个修船的年轻人，说话带着很重的口音。",
    "他修船的时候总爱哼一支调子，听不懂词，却叫人心里发暖。",
    "阿岚给他送过一回饭，他回赠了一只木头雕的灯座。",
]

TITLES = [
    "铜灯", "雾夜", "新茶", "旧门", "账簿", "雨巷", "灯油", "汽笛", "纸灯笼", "书箱",
    "劈柴", "糖人", "清河", "竹篙", "挑盐", "新路", "霜晨", "借火", "空碗", "灯泡",
    "大水", "石碑", "燕归", "誊抄", "修船", "木灯座", "晚渡", "河湾", "归舟", "长夜",
]


def chapter_paragraphs(rng, paragraphs):
    body = []
    for _ in range(paragraphs):
        count = rng.randint(3, 6)
        body.append("".join(rng.choice(SENTENCES) for _ in range(count)))
    return body


def write_novel(folder, book, chapters, paragraphs, seed):
    rng = random.Random(seed)
    root = os.path.join(folder, "novels", str(book["id"]))
    os.makedirs(os.path.join(root, "chapters"), exist_ok=True)
    catalog = []
    for n in range(chapters):
        chapter_id = book["id"] * 1000 + n + 1
        title = "第%d章 %s" % (n + 1, TITLES[(n * 7 + seed) % len(TITLES)])
        body = chapter_paragraphs(rng, rng.randint(*paragraphs))
        text = "".join("<p>\u3000\u3000%s</p>" % p for p in body)
        with open(os.path.join(root, "chapters", "%d.txt" % chapter_id), "w", encoding="utf-8") as out:
            out.write(text)
        catalog.append({
            "id": chapter_id,
            "title": title,
            "words": len(text),
            "is_vip": 0,
            "price": "0",
            "buy": 0,
            "update_time": 1700000000 + n * 3600,
        })
    book = dict(book)
    book["latest_chapter"] = catalog[-1]["title"]
    book["word"] = sum(c["words"] for c in catalog)
    for name, value in (("info.json", book), ("catalog.json", catalog)):
        with open(os.path.join(root, name), "w", encoding="utf-8") as out:
            json.dump(value, out, ensure_ascii=False, indent=1)
            out.write("\n")


# Two chapters of our own for each book of the VIP free list, by id.
VIP_CHAPTERS = {
    70001: ["巷口的老猫每天清晨都蹲在石阶上，等卖豆浆的推车经过。", "它从不叫，只把尾巴绕在爪子上，像在守着一个约定。",
            "那年冬天推车没有来，老猫却照旧等到了日头升高。", "后来巷子里的人轮流给它留一碗温水，谁也没说破。"],
    70002: ["北风吹过草原的那一夜，商队的驼铃一声也没有响。", "向导说风里藏着路，只有不说话的人才听得见。",
            "天亮时他们看见一串陌生的脚印，一直通向结冰的河。", "少年踩着那串脚印走到河心，冰下有光在流动。"],
    70003: ["她在海边放了一只纸鸢，线断了，纸鸢朝着灯塔飞去。", "守塔的老人捡到它，在背面写了一行字又放了回来。",
            "字迹被海风吹得模糊，她只认出了“明年”两个字。", "第二年春天，她带着新扎的纸鸢，又一次来到了海边。"],
    70004: ["寒山寺的钟每晚敲一百零八下，从没有少过一下。", "那一夜却只响了一百零七下，小沙弥吓得不敢睡。",
            "住持翻出旧年的钟簿，发现六十年前也缺过一下。", "两页纸之间夹着一枚铜钱，钱孔里穿着一缕红线。"],
    70005: ["白鹭洲上住着一位撑船的姑娘，只在傍晚渡人。", "渡客都说她的船走得极稳，连茶水都不会晃。",
            "有个书生连着七天来渡河，每次都只坐到河心。", "第八天他没有来，船头却多了一卷写满诗的纸。"],
    70006: ["城墙上的灯要有人守着，风一大就容易灭。", "守灯人是个瘦高的老头，手里总提着一罐灯油。",
            "他说每盏灯都认得自己的主人，换了人就不肯亮。", "那天他把灯油罐交给了我，灯竟然一盏也没有灭。"],
    70007: ["旧城拆迁的消息传来时，裁缝铺还开着门。", "老板娘把最后一批扣子分装进小纸袋，写上街坊的名字。",
            "搬走的人一个个回来取扣子，顺便坐下喝一杯茶。", "最后一天，铺子里挤满了人，比过年还热闹。"],
    70008: ["茶山的月亮比别处的圆，采茶人都这么说。", "阿秀半夜上山，想趁露水未干采一篓月下的茶。",
            "她在山腰遇见一只迷路的山羊，羊角上挂着铃铛。", "铃铛一路响着，把她领到了一片从没见过的茶园。"],
    70009: ["地图上只画了六座岛，船长却坚持说有第七座。", "水手们笑他老糊涂，直到罗盘开始慢慢打转。",
            "雾散的时候，一座长满芦苇的小岛就在船头前方。", "岛上有一口井，井水是甜的，井壁上刻着船长的名字。"],
    70010: ["青萍剑法只有三招，师父却教了他整整十年。", "第一年练起手，第二年练收势，其余的日子都在挑水。",
            "下山那天，他在渡口被一群人拦住了去路。", "他没有拔剑，只用一根竹竿挑起了对方的斗笠。"],
    70011: ["石头是班上最不爱说话的同学，却有一本厚厚的记事本。", "本子里记的不是功课，而是每天看到的云是什么形状。",
            "运动会那天下了雨，大家挤在走廊里无事可做。", "石头翻开本子，一页一页地讲，竟讲到了放学。"],
    70012: ["雪下了一整夜，院子里只剩一串猫的脚印。", "她推开窗，看见邮差站在门口，肩上落满了雪。",
            "信是十年前寄出的，不知在哪里耽搁了这么久。", "信里只有一句话：等雪停了，我就回来。"],
    70013: ["山中客栈来了一位不说姓名的客人，只要了一壶酒。", "他每天坐在窗边看山，像在等什么人从云里走出来。",
            "第七天清早，客栈门口多了一匹没有鞍的白马。", "客人付了房钱，牵着马走进山里，再也没有回来。"],
    70014: ["小镇的铁轨通向远方，每天只有一班慢车经过。", "他从小就数着车厢长大，知道每一节的编号。",
            "十八岁那年，他第一次买了一张车票，却没有上车。", "他站在月台上，看着慢车带走了他数了十年的车厢。"],
}


def write_vip_books(folder):
    with open(os.path.join(folder, "vip", "freebook.json"), encoding="utf-8") as source:
        listed = json.load(source)["books"]
    for entry in listed:
        book_id = entry["id"]
        # The list's "word" is the book's word count everywhere: its detail
        # page and its catalogue, whose chapters share it by their lengths.
        # The app's list shows whole ten-thousands, the pages one decimal, so
        # only a whole number of ten-thousands reads alike in both.
        word = entry["word"]
        assert word % 10000 == 0, "%d: a word count of whole ten-thousands" % book_id
        lines = VIP_CHAPTERS[book_id]
        root = os.path.join(folder, "vip", "novels", str(book_id))
        os.makedirs(os.path.join(root, "chapters"), exist_ok=True)
        texts = ["".join("<p>\u3000\u3000%s</p>" % line for line in body) for body in (lines[:2], lines[2:])]
        first_words = word * len(texts[0]) // (len(texts[0]) + len(texts[1]))
        catalog = []
        for n, (name, text, words) in enumerate(zip(("初见", "后来"), texts, (first_words, word - first_words))):
            chapter_id = book_id * 100 + n + 1
            with open(os.path.join(root, "chapters", "%d.txt" % chapter_id), "w", encoding="utf-8") as out:
                out.write(text)
            catalog.append({"id": chapter_id, "title": "第%d章 %s" % (n + 1, name), "words": words,
                            "is_vip": 0, "price": "0", "buy": 0, "update_time": 1700000000 + n * 3600})
        tags = entry.get("ptag", "")
        info = {"id": book_id, "url_id": book_id + 1000, "title": entry["title"], "author": entry["author"],
                "category": tags.split(",")[0] if tags else "小说", "comment": entry["comment"],
                "image_link": "", "word": word, "over": 1, "vip": 0,
                "tag": tags.split(",")[0] if tags else "小说", "autoBuy": 0, "is_new": 0,
                "latest_chapter": catalog[-1]["title"]}
        for name, value in (("info.json", info), ("catalog.json", catalog)):
            with open(os.path.join(root, name), "w", encoding="utf-8") as out:
                json.dump(value, out, ensure_ascii=False, indent=1)
                out.write("\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data")
    common = {"image_link": "", "over": 0, "vip": 0, "autoBuy": 0, "is_new": 0}
    write_novel(folder, dict(common, id=10003, url_id=60003, title="长河灯影", author="沈知远",
                             category="乡土", comment="河湾灯坊三代人的故事。", tag="乡土"),
                chapters=320, paragraphs=(5, 9), seed=3)
    write_novel(folder, dict(common, id=10004, url_id=60004, title="小城春雨", author="温禾",
                             category="散文", comment="一座小城的一个春天。", tag="散文", over=1),
                chapters=8, paragraphs=(8, 12), seed=4)
    write_vip_books(folder)


if __name__ == "__main__":
    main()
