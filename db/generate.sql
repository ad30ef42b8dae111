-- Synthetic data of a large institution over ten years, for benchmarks:
-- about 100 000 persons, 250 000 stays, 500 000 payments, 300 000 extra-service
-- receipt lines, with paid-education and transport receipts and the audit
-- journal of the stays and payments. Everything is appended to what the
-- database holds; the random generator is seeded, so two runs on equal
-- databases give equal data. Run through db/generate.

\set ON_ERROR_STOP 1
\timing off
set client_min_messages = warning;
do $$ begin perform setseed(0.2024); end $$;

begin;

-- The journal rows of stays and payments are made in bulk at the end, with
-- their real dates; the other rows come without journal rows.
do $$
declare
    journal record;
begin
    for journal in select t.tgrelid::regclass as target, t.tgname from pg_trigger t
                   where t.tgfoid = 'audit_row_change'::regproc loop
        execute format('alter table %s disable trigger %I', journal.target, journal.tgname);
    end loop;
end;
$$;

-- Rows above these ids are the ones this run makes.
create temp table base on commit drop as
select (select coalesce(max(id), 0) from org_info) as org_info,
       (select coalesce(max(id), 0) from users) as users,
       (select coalesce(max(id), 0) from districts) as districts,
       (select coalesce(max(id), 0) from regions) as regions,
       (select coalesce(max(id), 0) from positions) as positions,
       (select coalesce(max(id), 0) from orgs) as orgs,
       (select coalesce(max(id), 0) from checkout_formulas) as formulas,
       (select coalesce(max(id), 0) from rooms) as rooms,
       (select coalesce(max(id), 0) from rates) as rates,
       (select coalesce(max(id), 0) from extra_usl) as services,
       (select coalesce(max(id), 0) from property) as property,
       (select coalesce(max(id), 0) from learning_progs) as programmes,
       (select coalesce(max(id), 0) from streams) as streams,
       (select coalesce(max(id), 0) from ph_person) as persons,
       (select coalesce(max(id), 0) from accommodation) as stays,
       (select coalesce(max(id), 0) from payments) as payments,
       (select coalesce(max(num), 0) from receipt_num) as receipt_num;

create temp table span on commit drop as
select (date_trunc('year', current_date) - interval '9 years')::date as first_day,
       (current_date + 60) as last_day;

create temp table words on commit drop as
select array['Иванов', 'Смирнов', 'Кузнецов', 'Попов', 'Васильев', 'Петров', 'Соколов', 'Михайлов', 'Новиков',
             'Фёдоров', 'Морозов', 'Волков', 'Алексеев', 'Лебедев', 'Семёнов', 'Егоров', 'Павлов', 'Козлов',
             'Степанов', 'Николаев', 'Орлов', 'Андреев', 'Макаров', 'Никитин', 'Захаров', 'Зайцев', 'Соловьёв',
             'Борисов', 'Яковлев', 'Григорьев', 'Романов', 'Воробьёв', 'Сергеев', 'Кузьмин', 'Фролов',
             'Александров', 'Дмитриев', 'Королёв', 'Гусев', 'Киселёв', 'Ильин', 'Максимов', 'Поляков', 'Сорокин',
             'Виноградов', 'Ковалёв', 'Белов', 'Медведев', 'Антонов', 'Тарасов', 'Жуков', 'Баранов', 'Филиппов',
             'Комаров', 'Давыдов', 'Беляев', 'Герасимов', 'Богданов', 'Осипов', 'Сидоров'] as surnames,
       array['Александр', 'Алексей', 'Андрей', 'Антон', 'Артём', 'Борис', 'Вадим', 'Валерий', 'Виктор',
             'Владимир', 'Дмитрий', 'Евгений', 'Иван', 'Игорь', 'Илья', 'Кирилл', 'Константин', 'Максим',
             'Михаил', 'Николай', 'Олег', 'Павел', 'Роман', 'Сергей', 'Станислав', 'Юрий'] as male_names,
       array['Александра', 'Алина', 'Анастасия', 'Анна', 'Валентина', 'Вера', 'Виктория', 'Галина', 'Дарья',
             'Екатерина', 'Елена', 'Ирина', 'Ксения', 'Лариса', 'Людмила', 'Марина', 'Мария', 'Наталья',
             'Надежда', 'Оксана', 'Ольга', 'Светлана', 'Татьяна', 'Юлия'] as female_names,
       array['Александро', 'Алексее', 'Андрее', 'Борисо', 'Василье', 'Викторо', 'Владимиро', 'Дмитрие',
             'Евгенье', 'Ивано', 'Игоре', 'Михайло', 'Николае', 'Олего', 'Павло', 'Петро', 'Сергее', 'Юрье']
           as patronymic_stems,
       array['Энерго', 'Строй', 'Газ', 'Транс', 'Нефте', 'Агро', 'Тех', 'Хим', 'Металл', 'Вод', 'Тепло',
             'Связь', 'Лес', 'Маш', 'Авиа', 'Мед'] as org_prefixes,
       array['сеть', 'монтаж', 'сервис', 'пром', 'снаб', 'проект', 'ресурс', 'комплект', 'систем', 'холдинг']
           as org_suffixes;

\echo reference data
insert into org_info values
    (DEFAULT, 'Учебный центр «Северный»', 'г. Москва, ул. Лесная, д. 12', 'Общежитие: г. Москва, ул. Лесная, д. 14',
     '7710000101', '771001001', null, 'ФГБУ ДПО «Учебный центр «Северный»', '+7 (495) 600-10-10', 'Гостиничные услуги'),
    (DEFAULT, 'Филиал «Подмосковье»', 'Московская обл., г. Истра, ул. Ленина, д. 5',
     'Общежитие: Московская обл., г. Истра, ул. Ленина, д. 7', '7710000101', '501701001', null,
     'Филиал ФГБУ ДПО «Учебный центр «Северный»', '+7 (498) 600-20-20', 'Гостиничные услуги');
create temp table gen_units on commit drop as
select (row_number() over (order by id))::integer as n, id from org_info where id > (select org_info from base);

insert into users (fio, pass, position, rv, rv_0, tu)
select w.surnames[1 + (g * 7) % 60] || case when g % 3 = 0 then '' else 'а' end || ' '
           || case when g % 3 = 0 then w.male_names[1 + g % 26] else w.female_names[1 + g % 24] end || ' '
           || w.patronymic_stems[1 + g % 18] || case when g % 3 = 0 then 'вич' else 'вна' end,
       null,
       case when g <= 3 then 'Администратор' else 'Кассир' end,
       case when g <= 2 then g end, case when g <= 2 then g end, case when g = 3 then 1 end
from generate_series(1, 100) g, words w;
create temp table gen_users on commit drop as
select (row_number() over (order by id))::integer as n, id from users where id > (select users from base);
insert into user_org_mappings select un.id, us.id from gen_units un cross join gen_users us;
-- Every user logs in with a password of its own, "касса-<n>"; the first three
-- administer everything, the others register persons and take payments.
do $$
begin
    perform store_password(id, 'касса-' || n) from gen_users;
    perform init_permissions_for_user(id) from gen_users;
end
$$;
update permissions p set rd = true, wr = true
from gen_users u, permission_nodes pn
where p.usr = u.id and pn.id = p.node and (u.n <= 3 or pn.node in ('ph_person', 'accm_payments'));

insert into districts (name)
select unnest(array['Центральный федеральный округ', 'Северо-Западный федеральный округ',
                    'Южный федеральный округ', 'Приволжский федеральный округ', 'Уральский федеральный округ',
                    'Сибирский федеральный округ', 'Дальневосточный федеральный округ',
                    'Северо-Кавказский федеральный округ']);
create temp table gen_districts on commit drop as
select (row_number() over (order by id))::integer as n, id from districts where id > (select districts from base);
insert into regions (district, name, code)
select d.id, r.name, r.code
from (values (1, 'г. Москва', 77), (1, 'Московская область', 50), (1, 'Тверская область', 69),
             (1, 'Тульская область', 71), (1, 'Калужская область', 40), (1, 'Ярославская область', 76),
             (1, 'Владимирская область', 33), (1, 'Рязанская область', 62), (2, 'г. Санкт-Петербург', 78),
             (2, 'Ленинградская область', 47), (2, 'Новгородская область', 53), (2, 'Архангельская область', 29),
             (3, 'Краснодарский край', 23), (3, 'Ростовская область', 61), (3, 'Волгоградская область', 34),
             (4, 'Нижегородская область', 52), (4, 'Республика Татарстан', 16), (4, 'Самарская область', 63),
             (4, 'Пермский край', 59), (5, 'Свердловская область', 66), (5, 'Челябинская область', 74),
             (5, 'Тюменская область', 72), (6, 'Новосибирская область', 54), (6, 'Красноярский край', 24),
             (6, 'Иркутская область', 38), (7, 'Приморский край', 25), (7, 'Хабаровский край', 27),
             (8, 'Ставропольский край', 26)) as r(district, name, code)
join gen_districts d on d.n = r.district;
create temp table gen_regions on commit drop as
select (row_number() over (order by id))::integer as n, id from regions where id > (select regions from base);

insert into positions (name)
select unnest(array['Инженер', 'Ведущий инженер', 'Главный инженер', 'Мастер участка', 'Начальник участка',
                    'Электромонтёр', 'Слесарь-ремонтник', 'Оператор', 'Техник', 'Специалист', 'Главный специалист',
                    'Бухгалтер', 'Экономист', 'Юрист', 'Начальник отдела', 'Заместитель директора', 'Директор',
                    'Специалист по охране труда', 'Диспетчер', 'Водитель']);
create temp table gen_positions on commit drop as
select (row_number() over (order by id))::integer as n, id from positions where id > (select positions from base);

-- 60 holding companies coded NN00, each with up to 32 branches coded NN01..NN32.
insert into orgs (name, code, region, end_date, full_name, addr, inn, archive)
select case when b = 0 then 'ПАО «' || w.org_prefixes[1 + h % 16] || w.org_suffixes[1 + h % 10] || '-' || h || '»'
            else 'Филиал № ' || b || ' ПАО «' || w.org_prefixes[1 + h % 16] || w.org_suffixes[1 + h % 10] || '-' || h
                 || '»' end,
       lpad((h * 100 + b)::text, 4, '0'),
       (select id from gen_regions where n = 1 + (h * 7 + b) % 28),
       case when b > 0 and (h + b) % 37 = 0 then (select last_day from span) - 400 end,
       null,
       'г. ' || (array['Москва', 'Тверь', 'Тула', 'Калуга', 'Казань', 'Самара', 'Пермь', 'Екатеринбург'])[1 + (h + b) % 8],
       lpad((7700000000 + h * 1000 + b)::text, 10, '0'),
       b > 0 and (h + b) % 37 = 0
from generate_series(1, 60) h cross join generate_series(0, 32) b, words w
where b = 0 or b <= 12 + (h * 5) % 21;
create temp table gen_orgs on commit drop as
select (row_number() over (order by id))::integer as n, id, code from orgs
where id > (select orgs from base) and code not like '%00';

-- The cashier's own pay types hold for every generated year and long after
-- today, as the payment dialog offers a pay type only on its dates; the seeded
-- refund keeps none, which reads as always, as on the demo.
insert into pay_type (name, type, date_start, date_end)
select name, 1, (select first_day from span), make_date(extract(year from current_date)::integer + 20, 12, 31)
from unnest(array['Наличные', 'Банковская карта', 'Безналичный расчёт']) with ordinality as t(name, n)
order by n;
create temp table gen_pay on commit drop as
select (select max(id) from pay_type where name = 'Наличные') as cash,
       (select max(id) from pay_type where name = 'Банковская карта') as card,
       (select max(id) from pay_type where name = 'Безналичный расчёт') as transfer,
       (select min(id) from pay_type where type = -1) as refund;
-- A yearly contract of every holding company.
insert into pay_type (name, type, payer, date_start, date_end, contract_cost)
select 'Договор № ' || (o.code::integer / 100) || '/' || y, 0, o.id, make_date(y, 1, 1), make_date(y, 12, 31),
       (200 + (o.code::integer / 100) * 37 % 800) * 1000
from orgs o
cross join generate_series(extract(year from (select first_day from span))::integer,
                           extract(year from current_date)::integer) y
where o.id > (select orgs from base) and o.code like '%00';

\echo pricing and rooms
insert into checkout_formulas (name, comment) values
    ('Стандартный выезд', 'Расчётный час 12:00.'),
    ('Поздний выезд', 'Расчётный час 12:00; до 18:00 — почасовая оплата, до 23:00 — половина суток.'),
    ('Выезд до 14:00', 'Расчётный час 14:00.');
create temp table gen_formulas on commit drop as
select (row_number() over (order by id))::integer as n, id from checkout_formulas where id > (select formulas from base);
insert into checkout_formulas_periods (formula, start, "end", type)
select f.id, p.start, p."end", p.type
from gen_formulas f
join (values (1, time '12:00', time '12:00', 'checkout'), (2, '12:00', '12:00', 'checkout'),
             (2, '12:00', '18:00', 'hourly'), (2, '18:00', '23:00', 'half-day'),
             (3, '14:00', '14:00', 'checkout')) as p(formula, start, "end", type) on p.formula = f.n;

-- Nine floors of 25 rooms in the main building, four floors in the branch.
insert into rooms (num, floor, size, descr, end_date, org_id)
select (f * 100 + r)::text, f, s.size, s.descr, null, u.id
from gen_units u
cross join generate_series(1, 9) f
cross join generate_series(1, 25) r
cross join lateral (select case when r % 5 = 0 then 1 when r % 7 = 0 then 3 else 2 end as size) k
cross join lateral (select k.size, case k.size when 1 then 'Одноместный' when 2 then 'Двухместный'
                                    else 'Трёхместный' end as descr) s
where u.n = 1 or f <= 4;
create temp table gen_rooms on commit drop as
select (row_number() over (order by id))::integer as n, id, size, org_id from rooms where id > (select rooms from base);

-- A rate per year and room size, the price growing by 7% a year.
insert into rates (type, name, cost, cost_hour, start_date, end_date, size, main, base, comment, notes, formula)
select case s when 1 then 'Полулюкс' else 'Стандарт' end,
       case s when 1 then 'Одноместный номер' when 2 then 'Место в двухместном номере'
              else 'Место в трёхместном номере' end || ' (' || y || ')',
       round((case s when 1 then 2600 when 2 then 1500 else 1200 end) * power(1.07, y - 2015)::numeric, -1),
       round((case s when 1 then 150 when 2 then 90 else 70 end) * power(1.07, y - 2015)::numeric, 0),
       make_date(y, 1, 1), make_date(y, 12, 31), 1, true, 'Приказ № ' || (y - 2000) || ' от 10.01.' || y,
       'Стоимость включает постельное бельё', null,
       (select id from gen_formulas where n = 1 + (y + s) % 3)
from generate_series(extract(year from (select first_day from span))::integer,
                     extract(year from (select last_day from span))::integer) y
cross join generate_series(1, 3) s;
create temp table gen_rates on commit drop as
select id, size_class, extract(year from start_date)::integer as year
from (select r.id, r.start_date,
             case when r.name like 'Одноместный%' then 1 when r.name like '%двухместном%' then 2 else 3 end
                 as size_class
      from rates r where r.id > (select rates from base)) x;
insert into rate_room_mappings
select gr.id, rm.id from gen_rates gr join gen_rooms rm on rm.size = gr.size_class;

\echo services and programmes
insert into extra_usl (name, ed_izm, rate, end_date, osn, start_date, param, external_id, nds)
select s.name, s.unit, s.rate, (select last_day from span) + 365, 'Прейскурант на дополнительные услуги',
       (select first_day from span), s.param, s.external_id, s.nds
from (values ('Прокат утюга', 'сутки', 50, 2, null::integer, 20), ('Прокат чайника', 'сутки', 40, 2, null, 20),
             ('Прокат фена', 'сутки', 40, 2, null, 20), ('Стирка белья', 'кг', 120, 0, null, 20),
             ('Глажка', 'шт', 60, 0, null, 20), ('Парковка', 'сутки', 200, 3, null, null),
             ('Дополнительное спальное место', 'сутки', 500, 2, null, 20), ('Завтрак', 'шт', 350, 0, null, 20),
             ('Ужин', 'шт', 450, 0, null, 20), ('Трансфер до вокзала', 'поездка', 900, 0, null, 20),
             ('Конференц-зал', 'час', 1500, 1, null, 20), ('Сейф', 'сутки', 100, 3, null, 20),
             ('Экскурсия «Москва вечерняя»', 'место', 1500, 0, 101, null),
             ('Экскурсия в Сергиев Посад', 'место', 2200, 0, 102, null),
             ('Экскурсия в Коломну', 'место', 2600, 0, 103, null),
             ('Экскурсия «Усадьбы Подмосковья»', 'место', 1900, 0, 104, null))
     as s(name, unit, rate, param, external_id, nds);
create temp table gen_services on commit drop as
select (row_number() over (order by id))::integer as n, id, rate, external_id is not null as route
from extra_usl s where s.id > (select services from base);
create temp table gen_routes on commit drop as
select (row_number() over (order by id))::integer as n, id, rate from gen_services where route;
create temp table gen_lines on commit drop as
select (row_number() over (order by id))::integer as n, id, rate from gen_services where not route;

insert into property (name, num, cost, archive)
select (array['Утюг', 'Электрический чайник', 'Фен'])[k] || ' № ' || i, 'ИН-' || lpad((k * 1000 + i)::text, 5, '0'),
       (array[2990, 1490, 1990])[k], i % 29 = 0
from generate_series(1, 3) k cross join generate_series(1, 80) i;
create temp table gen_property on commit drop as
select (row_number() over (partition by kind order by id))::integer as n, kind, id
from (select id, case when name like 'Утюг%' then 1 when name like 'Электрический%' then 2 else 3 end as kind
      from property where id > (select property from base)) p;
insert into property_usl_mapping (property, usl)
select p.id, l.id from gen_property p join gen_lines l on l.n = p.kind;

insert into learning_progs (name, value, foreign_id, paid, cost, archive, osn)
select t.name || case when v > 1 then ' (редакция ' || v || ')' else '' end,
       t.hours, 5000 + t.n * 10 + v, t.n % 5 <> 0, case when t.n % 5 <> 0 then t.hours * 110 else 0 end,
       v < 3 and t.n % 2 = 0, 'Договор об оказании платных образовательных услуг'
from (select (row_number() over ())::integer as n, name, hours
      from (values ('Охрана труда для руководителей и специалистов', 40), ('Электробезопасность', 72),
                   ('Пожарно-технический минимум', 16), ('Промышленная безопасность', 40),
                   ('Работы на высоте', 24), ('Оказание первой помощи', 16),
                   ('Эксплуатация тепловых энергоустановок', 72), ('Релейная защита и автоматика', 144),
                   ('Управление проектами', 72), ('Бережливое производство', 36),
                   ('Сметное дело', 120), ('Государственные закупки', 144),
                   ('Экологическая безопасность', 72), ('Делопроизводство', 36),
                   ('Кадровое дело', 72), ('Антитеррористическая защищённость', 24),
                   ('Гражданская оборона', 36), ('Метрологическое обеспечение', 72),
                   ('Техническое обслуживание подстанций', 144), ('Диспетчерское управление', 108),
                   ('Охрана окружающей среды', 72), ('Энергоаудит', 72), ('Сварочные работы', 160),
                   ('Стропальные работы', 40), ('Работа с сосудами под давлением', 40))
           as p(name, hours)) t
cross join generate_series(1, 6) v;
create temp table gen_programmes on commit drop as
select (row_number() over (order by id))::integer as n, id, value from learning_progs where id > (select programmes from base);

-- About 300 streams a year, from three days to three weeks.
insert into streams (name, start_t, end_t, prog, foreign_id)
select 'П-' || lpad(g::text, 4, '0'), d, d + (2 + (g * 13) % 20), p.id, case when g % 4 <> 0 then 80000 + g end
from generate_series(1, 3000) g
cross join lateral (select (select first_day from span) + floor(random() * ((select last_day - first_day from span)
                                                                              - 20))::integer as d) s
join gen_programmes p on p.n = 1 + (g * 31) % 150;
create temp table gen_streams on commit drop as
select (row_number() over (order by id))::integer as n, id, start_t, end_t
from streams s where s.id > (select streams from base);
insert into groups (num, stream) select g::text, s.id from gen_streams s cross join generate_series(1, 2) g
where s.n % 3 = 0;

\echo persons
create temp table gen_person_plan on commit drop as
select g as n,
       random() < 0.55 as male,
       1 + floor(random() * 60)::integer as surname,
       floor(random() * 1000)::integer as pick,
       random() as r
from generate_series(1, 100000) g;

insert into ph_person (surname, name, fname, dat, gender, indx, address, comments, adm, bill_num, foreign_id, phone,
                       org_id)
select w.surnames[p.surname] || case when p.male then '' else 'а' end,
       case when p.male then w.male_names[1 + p.pick % 26] else w.female_names[1 + p.pick % 24] end,
       w.patronymic_stems[1 + (p.pick / 26) % 18] || case when p.male then 'вич' else 'вна' end,
       make_date(1958 + p.pick % 45, 1 + p.pick % 12, 1 + (p.pick * 7) % 28),
       p.male,
       lpad((100000 + (p.pick * 97) % 800000)::text, 6, '0'),
       'г. ' || (array['Москва', 'Тверь', 'Тула', 'Калуга', 'Казань', 'Самара', 'Пермь', 'Екатеринбург'])[1 + p.pick % 8]
           || ', ул. ' || (array['Ленина', 'Мира', 'Советская', 'Гагарина', 'Садовая', 'Лесная'])[1 + p.n % 6]
           || ', д. ' || (1 + p.n % 90),
       case when p.n % 50 = 0 then 'Просил номер на верхнем этаже' end,
       (select id from gen_users where n = 1 + p.n % 25),
       case when p.n % 10 < 7 then nextval('bill_num_seq') else 0 end, -- seven persons in ten have had a bill
       case when p.r < 0.2 then 100000 + p.n end,
       '+7 (9' || lpad((p.pick % 100)::text, 2, '0') || ') ' || lpad((p.n % 1000)::text, 3, '0') || '-'
           || lpad((p.pick % 100)::text, 2, '0') || '-' || lpad(((p.n * 7) % 100)::text, 2, '0'),
       (select id from gen_units where n = case when p.n % 7 = 0 then 2 else 1 end)
from gen_person_plan p, words w
order by p.n;
create temp table gen_persons on commit drop as
select (row_number() over (order by id))::integer as n, id
from ph_person p where p.id > (select persons from base);
create unique index on gen_persons (n);

insert into ph_person_passport
select p.id, 'Паспорт гражданина РФ', lpad((4500 + p.n % 500)::text, 4, '0'), lpad((p.n * 7919 % 1000000)::text, 6, '0'),
       make_date(2005 + p.n % 18, 1 + p.n % 12, 1 + p.n % 28), 'ОВД района № ' || (1 + p.n % 60), '45'
from gen_persons p where p.n % 20 <> 0;
insert into ph_person_learn
select p.id, case when p.n % 7 <> 0 then (select id from gen_streams where n = 1 + (p.n * 17) % 3000) end
from gen_persons p;
insert into ph_person_work
select p.id, case when p.n % 10 <> 0 then o.id end, case when p.n % 10 <> 0 then pos.id end
from gen_persons p
join gen_orgs o on o.n = 1 + (p.n * 13) % (select count(*) from gen_orgs)
join gen_positions pos on pos.n = 1 + p.n % 20;

\echo stays
-- Persons 1..85 000 of the run stay about three times each over the years;
-- a stay lasts from one night to three weeks, most of them a few nights.
create temp table gen_stay_plan on commit drop as
select g as n,
       (select id from gen_persons where n = 1 + (g - 1) % 85000) as whom,
       (select first_day from span) + floor(random() * ((select last_day - first_day from span) - 22))::integer
           as day_in,
       1 + floor(power(random(), 2.5) * 21)::integer as nights,
       random() as r1,
       random() as r2,
       random() as r3
from generate_series(1, 250000) g;

insert into accommodation (whom, room, dat_in, dat_out, rate, adm, summ)
select s.whom,
       rm.id,
       s.day_in + time '08:00' + make_interval(mins => floor(s.r1 * 14 * 60)::integer),
       case when s.r2 < 0.7 then s.day_in + s.nights + time '07:00' + make_interval(mins => floor(s.r3 * 300)::integer)
            else s.day_in + s.nights + time '12:00' + make_interval(mins => floor(s.r3 * 660)::integer) end,
       gr.id,
       (select id from gen_users where n = 1 + s.n % 25),
       0
from gen_stay_plan s
join gen_rooms rm on rm.n = 1 + floor(s.r1 * 1000000)::integer % (select count(*) from gen_rooms)
join gen_rates gr on gr.size_class = rm.size and gr.year = extract(year from s.day_in)
order by s.day_in, s.n;
create temp table gen_stays on commit drop as
select (row_number() over (order by id))::integer as n, id, whom, dat_in, dat_out, adm
from accommodation where id > (select stays from base);
create unique index on gen_stays (n);

update accommodation a set summ = calc_accommodation_summ(a.*) where a.id > (select stays from base);

\echo payments
create temp table gen_stay_contracts on commit drop as
select s.id as stay, (
    select pt.id from ph_person_work w
    join orgs o on o.id = w.work
    join orgs parent on parent.code = lpad(((o.code::integer / 100) * 100)::text, 4, '0')
    join pay_type pt on pt.payer = parent.id and s.dat_in::date between pt.date_start and pt.date_end
    where w.id = s.whom
    limit 1) as contract
from gen_stays s where s.n % 6 = 0;

-- Two payments a stay: an advance at check-in and the rest at check-out (one
-- stay in twenty is left half unpaid). One stay in six is paid by its
-- employer's holding under the year's contract. Money is taken by now: a
-- stay to come has none of it yet, as no pay date lies ahead of the day it
-- is written.
insert into payments (whom, summ, pay_date, pay_type, cassir, payer)
select s.whom,
       case when k = 1 then round(a.summ / 2, 0)
            when s.n % 20 = 3 then round((a.summ - round(a.summ / 2, 0)) / 2, 0)
            else a.summ - round(a.summ / 2, 0) end,
       m.paid_at,
       case when c.contract is not null then gp.transfer when (s.n + k) % 3 = 0 then gp.card else gp.cash end,
       s.adm,
       c.contract
from gen_stays s
join accommodation a on a.id = s.id
cross join generate_series(1, 2) k
cross join lateral (values (case when k = 1 then s.dat_in + interval '20 minutes'
                                 else s.dat_out - interval '15 minutes' end)) m(paid_at)
cross join gen_pay gp
left join gen_stay_contracts c on c.stay = s.id
where m.paid_at <= localtimestamp
order by 3;
-- A return for one stay in a hundred, after both its payments.
insert into payments (whom, summ, pay_date, pay_type, cassir, payer)
select s.whom, round(a.summ / 10, 0), s.dat_out + interval '1 hour', gp.refund, s.adm, null
from gen_stays s join accommodation a on a.id = s.id cross join gen_pay gp
where s.n % 100 = 7 and s.dat_out + interval '1 hour' <= localtimestamp;

\echo receipts
-- Extra-service lines: about 1.2 a stay. The lines of one stay share its receipt
-- number (one or two lines), so that a number is one person's paper, as the
-- program gives it; every number of every kind is given once. A line, a course
-- or a trip whose pay date lies ahead awaits payment.
create temp table gen_line_plan on commit drop as
select g as n, s.whom, s.dat_in, s.dat_out, s.adm, 1 + (g - 1) % 250000 as paper,
       1 + floor(random() * 12)::integer as service, random() as r1, random() as r2
from generate_series(1, 300000) g
join gen_stays s on s.n = 1 + (g * 7) % 250000;

insert into receipts (ph, usl, num, cassir, dat_start, dat_end, amount, pay_date, pay_type, property, received,
                      receiver, receive_date)
select l.whom, gl.id,
       (select receipt_num from base) + l.paper,
       l.adm,
       l.dat_in + interval '2 hours',
       least(l.dat_out, l.dat_in + interval '2 hours' + make_interval(days => 1 + floor(l.r1 * 3)::integer)),
       1 + floor(l.r2 * 4)::integer,
       case when l.r2 < 0.9 and (l.dat_in + interval '2 hours')::date <= current_date
            then (l.dat_in + interval '2 hours')::date end,
       case when l.r2 < 0.9 and (l.dat_in + interval '2 hours')::date <= current_date
            then case when l.n % 3 = 0 then gp.card else gp.cash end end,
       pr.id,
       pr.id is not null and l.dat_out < now(),
       case when pr.id is not null and l.dat_out < now() then l.adm end,
       case when pr.id is not null and l.dat_out < now() then l.dat_out - interval '30 minutes' end
from gen_line_plan l
join gen_lines gl on gl.n = l.service
cross join gen_pay gp
left join gen_property pr on l.service <= 3 and pr.kind = l.service and pr.n = 1 + l.n % 80
order by l.n;

-- A return of one paid line in fifty: a copy of the line with the return pay
-- type, its cashier and pay date kept, linked to the line it gives back.
create temp table gen_returns on commit drop as
select r.id as receipt, nextval(pg_get_serial_sequence('receipts', 'id'))::integer as return_line
from receipts r cross join gen_pay gp
where r.id % 50 = 7 and r.pay_type in (gp.cash, gp.card);
insert into receipts (id, ph, usl, num, cassir, dat_start, dat_end, amount, pay_date, pay_type, property)
select g.return_line, r.ph, r.usl, r.num, r.cassir, r.dat_start, r.dat_end, r.amount, r.pay_date, gp.refund,
       r.property
from gen_returns g join receipts r on r.id = g.receipt cross join gen_pay gp
order by g.return_line;
insert into receipt_returns (receipt, return_line) select receipt, return_line from gen_returns;

insert into paid_education_receipts (num, learning_program, pay_date, pay_type, cassir, whom, date_start, date_end)
select case when g % 10 <> 0 then (select receipt_num from base) + 250000 + g end,
       (select prog from streams where id = st.id),
       case when g % 10 <> 0 and st.start_t <= current_date then st.start_t end,
       case when g % 10 <> 0 and st.start_t <= current_date then case when g % 2 = 0 then gp.card else gp.transfer end end,
       case when g % 10 <> 0 and st.start_t <= current_date then (select id from gen_users where n = 1 + g % 25) end,
       p.id, st.start_t, st.end_t
from generate_series(1, 30000) g
join gen_persons p on p.n = 1 + (g * 11) % 100000
join gen_streams st on st.n = 1 + (g * 17) % 3000
cross join gen_pay gp;

insert into transport_services_receipts (number, route, date, amount, cost, pay_type, pay_date, cassir, whom,
                                         external_id)
select case when g % 8 <> 0 then (select receipt_num from base) + 280000 + g end,
       r.id,
       (s.dat_in::date + 1) + time '09:00' + make_interval(hours => (g % 3) * 5),
       1 + g % 3, 0,
       case when g % 8 <> 0 and s.dat_in::date <= current_date then case when g % 2 = 0 then gp.cash else gp.card end end,
       case when g % 8 <> 0 and s.dat_in::date <= current_date then s.dat_in::date end,
       case when g % 8 <> 0 and s.dat_in::date <= current_date then s.adm end,
       s.whom,
       case when g % 5 = 0 then 900000 + g end
from generate_series(1, 40000) g
join gen_stays s on s.n = 1 + (g * 13) % 250000
join gen_routes r on r.n = 1 + g % 4
cross join gen_pay gp;

-- The returns' links are checked now, before the journal's triggers come back on.
set constraints all immediate;

\echo counters
update receipt_num set num = greatest(num, (select coalesce(max(num), 0) + 1 from receipts),
                                      (select coalesce(max(num), 0) + 1 from paid_education_receipts),
                                      (select coalesce(max(number), 0) + 1 from transport_services_receipts));

\echo audit journal
insert into audit (date, who, wher, what)
select a.dat_in - interval '5 minutes', a.adm, 'accommodation', 'Добавлено: ' || audit_text(a)
from accommodation a where a.id > (select stays from base)
union all
select p.pay_date, p.cassir, 'payments', 'Добавлено: ' || audit_text(p)
from payments p where p.id > (select payments from base)
order by 1;

do $$
declare
    journal record;
begin
    for journal in select t.tgrelid::regclass as target, t.tgname from pg_trigger t
                   where t.tgfoid = 'audit_row_change'::regproc loop
        execute format('alter table %s enable trigger %I', journal.target, journal.tgname);
    end loop;
end;
$$;

commit;

\echo statistics
-- Every bulk step above rewrote the persons' figures rows in the one
-- transaction; in a database in use vacuum keeps them compact.
vacuum full person_figures;
vacuum analyze;

select (select count(*) from ph_person) as persons,
       (select count(*) from accommodation) as stays,
       (select count(*) from payments) as payments,
       (select count(*) from receipts) as receipts,
       (select count(*) from paid_education_receipts) as education_receipts,
       (select count(*) from transport_services_receipts) as transport_receipts,
       (select count(*) from audit) as audit_entries;
